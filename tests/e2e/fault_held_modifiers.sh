#!/usr/bin/env bash
# The user holds a hotkey's modifiers and taps its key twice, as one does to send twice
# or paste twice. Each tap must do what the hotkey does: the program types its own chord
# in between, and the modifiers the user still holds must be down again afterwards, or
# the second tap reaches notepad as the bare key (F5 would put the date over the text).
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-held-$$
# Both friends are this computer, so that every clip sent comes back to be pasted.
e2e_configured_computer A "$ns" notepad <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
me=127.0.0.1,CTRL+ALT+F5
myself=127.0.0.1,SHIFT+F7
INI
check "the program has bound UDP port 17891" port_held A 17891
check "the hotkeys are registered" hotkey_held A SHIFT+F7

datagrams_in() { e2e_udp_counter "$ns" InDatagrams; }
# received_total N: the program's socket has taken N datagrams in all (waits up to 10 s).
at_least() { [ "$(datagrams_in)" -ge "$1" ]; }
received_total() {
  e2e_soon 10 at_least "$1" || { echo "only $(datagrams_in) of $1 datagrams"; return 1; }
  echo "$(datagrams_in) datagrams"
}

check "notepad holds a selected text and is in the foreground" \
  eval 'e2e_drv A notepad-set "hello" && e2e_drv A foreground Notepad'
base=$(datagrams_in)
for mods_key in CTRL+ALT:F5 SHIFT:F7; do
  mods=${mods_key%%:*} key=${mods_key##*:}
  check "the user holds $mods" e2e_drv A hold "$mods"
  check "... taps $key: the clip goes out" eval "e2e_drv A keys $key && received_total $((base + 1))"
  check "... taps $key again: it goes out again" eval "e2e_drv A keys $key && received_total $((base + 2))"
  check "... and lets go of $mods" e2e_drv A release "$mods"
  check "notepad still holds the text: no bare $key reached it" e2e_drv A wait-notepad "hello" 0
  base=$((base + 2))
done

check "notepad is emptied" e2e_drv A notepad-set ""
check "the user holds CTRL+SHIFT and taps INS twice: two clips are pasted" eval \
  'e2e_drv A hold CTRL+SHIFT && e2e_drv A keys INS && e2e_drv A wait-notepad hello 10000 &&
   e2e_drv A keys INS && e2e_drv A wait-notepad hellohello 10000'
check "... and lets go" e2e_drv A release CTRL+SHIFT
check "the other two clips are still pending" \
  eval 'e2e_drv A paste-all 2 >"$E2E_WORK/rest.out"; cat "$E2E_WORK/rest.out"; grep -q "pasted 2 clips" "$E2E_WORK/rest.out"'
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
