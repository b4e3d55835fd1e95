#!/usr/bin/env bash
# The program is told to end while its tray menu is open: the menu's loop takes the
# window's end, and the process must end with it, giving back the port and the
# single-instance semaphore, so that a new start works.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-exit-$$
e2e_configured_computer A "$ns" <<'INI'
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
check "the program has bound UDP port 17891" port_held A 17891
check "the user opens the tray menu and leaves it open" e2e_drv A open-menu 10000
check "WM_CLOSE is posted to the window while the menu is open" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
check "UDP port 17891 is free again" port_free A 17891
check "the friend's hotkey is free again" hotkey_free A CTRL+ALT+F5

e2e_start A
check "a new start runs: it binds the port again" port_held A 17891
check "WM_CLOSE is posted to the new window" e2e_drv A close Tessaloranth
check "the new program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
