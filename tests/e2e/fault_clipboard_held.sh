#!/usr/bin/env bash
# Another program holds the clipboard open while the user presses the paste hotkey: the
# paste gives up, nothing is typed, and the clip stays at the head of the queue; once
# the clipboard is free again, the next presses paste that clip and then the one behind it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-clip-$$
e2e_configured_computer A "$ns" notepad <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
check "the program has bound UDP port 17891" port_held A 17891

check "a clip arrives" e2e_drv A send-udp 127.0.0.1 17891 "first clip"
check "it is announced" e2e_drv A wait-balloon 15000
check "a second clip arrives behind it" e2e_drv A send-udp 127.0.0.1 17891 " and the second"
check "notepad holds a selected text and is in the foreground" \
  eval 'e2e_drv A notepad-set "untouched" && e2e_drv A foreground Notepad'

holder_out="$E2E_WORK/clip-hold.out"
e2e_bg A "$holder_out" wine "$TESS_DRIVER" clip-hold 60000
holder=$E2E_PID
check "another program opens the clipboard and keeps it open" output_has "$holder_out" "clipboard held" 15
check "the user presses the paste hotkey CTRL+SHIFT+INS" e2e_drv A keys CTRL+SHIFT+INS
# The tray menu opens only after the program has handled every message posted before it,
# the hotkey's among them.
check "the program has handled the hotkey (its tray menu opens after it)" e2e_drv A tray-menu 10000
check "the clipboard was held all along" eval "! grep -q released '$holder_out'"
check "notepad is unchanged" e2e_drv A wait-notepad "untouched" 0

check "the other program lets go of the clipboard" e2e_drv A close DriverHolder
check "... and ends" exit_code_is 0 "$holder" 15
check "while it held the clipboard the hotkey's Insert (2D) went down, and no V (56)" \
  eval "cat '$holder_out' && grep -q 'held:.* 2D' '$holder_out' && ! grep -q 'held:.* 56' '$holder_out'"
check "notepad is still unchanged" e2e_drv A wait-notepad "untouched" 0

check "the next presses paste the held clip, then the one behind it" \
  paste_until A CTRL+SHIFT+INS "first clip and the second" 20
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
