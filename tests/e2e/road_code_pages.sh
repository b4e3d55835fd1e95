#!/usr/bin/env bash
# A computer whose ANSI code page is 1251 (Cyrillic, from its Russian locale) and one whose
# code page is 1252 (Western) paste each other's texts exactly. Every text here fits its
# sender's code page, so its ANSI part alone loses nothing there, yet reads differently
# in the other code page ("привет" would paste as "ïðèâåò"; "€" is 0x88 in 1251 and
# 0x80 in 1252): the receiver must paste the UTF-8 text that comes with it. The way back
# also carries a character outside 1252, whose ANSI part is "?".
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns_r=tess-r-$$ ns_w=tess-w-$$
e2e_require_root
e2e_netns "$ns_r"
e2e_netns "$ns_w"
e2e_netns_link "$ns_r" 10.77.0.1/24 "$ns_w" 10.77.0.2/24
E2E_LOCALE=ru_RU.UTF-8 e2e_configured_computer R "$ns_r" notepad <<'INI'
[Friends]
west=10.77.0.2,CTRL+ALT+F5
INI
e2e_configured_computer W "$ns_w" notepad <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
cyrillic=10.77.0.1,CTRL+SHIFT+F6
INI

# code_page_is NAME CP: the programs of computer NAME run with ANSI code page CP.
code_page_is() {
  local seen
  seen=$(e2e_drv "$1" code-page)
  echo "$seen"
  [ "$seen" = "ANSI code page $2" ]
}
check "R's programs run with code page 1251" code_page_is R 1251
check "W's programs run with code page 1252" code_page_is W 1252

to_w=$(printf 'привет, мир\r\n€ 100')
check "R copies Cyrillic text and a euro sign with west's hotkey CTRL+ALT+F5" \
  copy_and_send R CTRL+ALT+F5 "$to_w"
check "W's paste hotkey pastes exactly that text into W's notepad" \
  paste_until W CTRL+SHIFT+INS "$to_w" 20

# The user on NAME empties notepad, then pastes with CHORD until notepad holds TEXT.
paste_fresh() { e2e_drv "$1" notepad-set "" && paste_until "$1" "$2" "$3" 20; }
for to_r in 'café € 100' 'café Ω'; do
  check "W copies \"$to_r\" with cyrillic's hotkey CTRL+SHIFT+F6" copy_and_send W CTRL+SHIFT+F6 "$to_r"
  check "R's paste hotkey WIN+INS pastes exactly that text into R's emptied notepad" \
    paste_fresh R WIN+INS "$to_r"
done
