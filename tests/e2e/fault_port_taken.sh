#!/usr/bin/env bash
# Another program on A already holds UDP port 17891 when Tessaloranth starts there. The
# program runs all the same: tray icon, hotkeys, and sending to its friend B; its start-up
# balloon names the port and says that nothing is received. It receives
# nothing: B's clip reaches the other program, and A's paste hotkey pastes nothing, also
# after the port is free again. It still exits through its window with exit code 0.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

e2e_two_computers
e2e_ini A <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
e2e_ini B <<'INI'
[Friends]
ay=10.77.0.1,CTRL+ALT+F6
INI

holder_out="$E2E_WORK/port-hold.out"
e2e_bg A "$holder_out" wine "$TESS_DRIVER" port-hold 17891 90000
holder=$E2E_PID
check "another program on A holds UDP port 17891" output_has "$holder_out" "UDP port 17891 held" 15

for c in A B; do
  e2e_start $c
  e2e_notepad $c
done
check "A's start-up balloon names the port and says nothing is received" e2e_drv A wait-balloon 15000 \
  "Tessaloranth.ini: port 17891 cannot be used, nothing is received: "
check "A runs: the tray shows its icon" tray_shown yes A
check "A holds its paste hotkey CTRL+SHIFT+INS" hotkey_held A CTRL+SHIFT+INS
check "A holds bee's hotkey CTRL+ALT+F5" hotkey_held A CTRL+ALT+F5
check "B has bound UDP port 17891" port_held B 17891

check "A sends a clip to B with bee's hotkey" copy_and_send A CTRL+ALT+F5 "A still sends"
check "B pastes it" paste_until B WIN+INS "A still sends" 20

check "B sends a clip to A with ay's hotkey" copy_and_send B CTRL+ALT+F6 "lost to the holder"
check "the clip reaches the program holding A's port" output_has "$holder_out" "datagram 1 of" 15
check "A's notepad holds a selected text and is in the foreground" \
  eval 'e2e_drv A notepad-set "untouched" && e2e_drv A foreground Notepad'
check "A's paste hotkey is pressed" e2e_drv A keys CTRL+SHIFT+INS
check "A has handled it (its tray menu opens after it)" e2e_drv A tray-menu 10000
check "A's notepad is unchanged: nothing was pending" e2e_drv A wait-notepad "untouched" 0

check "the other program gives the port up" e2e_drv A close DriverHolder
check "... and ends" exit_code_is 0 "$holder" 15
check "UDP port 17891 is free on A: A never bound it" port_free A 17891
check "B sends again" copy_and_send B CTRL+ALT+F6 "still nobody listens"
check "A's paste hotkey is pressed" e2e_drv A keys CTRL+SHIFT+INS
check "A has handled it" e2e_drv A tray-menu 10000
check "A's notepad is still unchanged" e2e_drv A wait-notepad "untouched" 0

check "WM_CLOSE is posted to A's window" e2e_drv A close Tessaloranth
check "A ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
