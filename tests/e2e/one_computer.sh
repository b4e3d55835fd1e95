#!/usr/bin/env bash
# One computer: Tessaloranth.exe started as a user would, in a network namespace of its
# own (so that its UDP port is its own), with a Wine prefix and a virtual display.
# Shows the life of an instance: the tray icon, the hotkeys and the port it holds while it
# runs, that a second start leaves it alone, that closing its window ends it with exit
# code 0 and gives everything back, and that a new start then succeeds.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-one-$$
# No [Global] section: the default port and paste hotkey apply.
e2e_configured_computer A "$ns" stopped <<'INI'
[Friends]
alpha=10.77.0.2,CTRL+ALT+F5
beta = 10.77.0.3 , SHIFT+F9
gamma=10.77.0.4
INI

check "before the start UDP port 17891 is free" port_free A 17891
check "before the start CTRL+ALT+F5 is free" hotkey_free A CTRL+ALT+F5

e2e_start A
app=${E2E_APP[A]}
check "the hidden window of class Tessaloranth exists" e2e_drv A wait-window Tessaloranth 0
check "the tray shows the icon" tray_shown yes A
check "the default paste hotkey WIN+INS is registered" hotkey_held A WIN+INS
check "friend alpha's hotkey CTRL+ALT+F5 is registered" hotkey_held A CTRL+ALT+F5
check "friend beta's hotkey SHIFT+F9 is registered" hotkey_held A SHIFT+F9
check "the default UDP port 17891 is bound" port_held A 17891

e2e_bg A "$E2E_WORK/A/second.log" wine "$TESS_EXE"
second=$E2E_PID
check "a second instance ends at once with exit code 0" exit_code_is 0 "$second" 15
check "the first instance still runs" e2e_running A
check "it still holds its window" e2e_drv A wait-window Tessaloranth 0
check "it still holds CTRL+ALT+F5" hotkey_held A CTRL+ALT+F5
check "it still holds UDP port 17891" port_held A 17891

check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "$app" 15
check "the tray icon is gone" tray_shown no A
check "CTRL+ALT+F5 is free again" hotkey_free A CTRL+ALT+F5
check "SHIFT+F9 is free again" hotkey_free A SHIFT+F9
check "WIN+INS is free again" hotkey_free A WIN+INS
check "UDP port 17891 is free again" port_free A 17891

# The ini is read afresh at each start.
e2e_ini A <<'INI'
[Global]
Port=23456
HotkeyPaste=CTRL+SHIFT+V
[Friends]
delta=10.77.0.5,ALT+F7
INI
e2e_start A
check "a new start succeeds: the window exists" e2e_drv A wait-window Tessaloranth 0
check "the configured UDP port 23456 is bound" port_held A 23456
check "UDP port 17891 is left free" port_free A 17891
check "the configured paste hotkey CTRL+SHIFT+V is registered" hotkey_held A CTRL+SHIFT+V
check "friend delta's hotkey ALT+F7 is registered" hotkey_held A ALT+F7
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the second run also ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
