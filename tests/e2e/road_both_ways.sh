#!/usr/bin/env bash
# Two computers: text selected in notepad on one, the friend's hotkey pressed, the balloon
# on the other, its paste hotkey pressed, the same text in its notepad. Both directions,
# with a text that holds line breaks, a tab and ANSI characters above 0x7F. The friends'
# hotkeys hold Ctrl: with Alt alone, notepad may see Alt go down and up without the
# hotkey's key and open its menu bar, which then swallows the program's Ctrl+C.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

e2e_two_computers
e2e_ini A <<'INI'
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
e2e_ini B <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
ay=10.77.0.1,CTRL+SHIFT+F6
INI
for c in A B; do
  e2e_start $c
  e2e_notepad $c
done

to_b=$(printf 'From A to B:\r\n\tGr\xc3\xbc\xc3\x9fe \xe2\x82\xac5 \xe2\x80\x94 "quoted" & <tags>\r\nend')
check "A copies the text from its notepad with bee's hotkey CTRL+ALT+F5" copy_and_send A CTRL+ALT+F5 "$to_b"
check "B's shell shows the arrival balloon" e2e_drv B wait-balloon 15000
check "B's paste hotkey CTRL+SHIFT+INS pastes it into B's notepad, character for character" \
  paste_until B CTRL+SHIFT+INS "$to_b" 20
check "B's clipboard holds A's CF_TEXT bytes" e2e_drv B wait-clipboard "$to_b" 0

to_a=$(printf 'From B to A: \xc3\xa9t\xc3\xa9 \xc2\xb1 \xc2\xbd')
check "B copies the text from its notepad with ay's hotkey CTRL+SHIFT+F6" copy_and_send B CTRL+SHIFT+F6 "$to_a"
check "A's default paste hotkey WIN+INS pastes it into A's notepad" paste_until A WIN+INS "$to_a" 20
