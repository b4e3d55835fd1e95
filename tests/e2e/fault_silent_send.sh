#!/usr/bin/env bash
# Sends that cannot happen, and an ini with mistakes, as a user meets them: at start-up one
# balloon names the port that is no port and the hotkey text that names no key, and the
# program listens on the default port. Then each failed send shows the sender's balloon
# and sends nothing: a clip of 70,000 bytes, a friend that only sends to us, a clipboard
# that another program holds, and the friend's hotkey pressed with nothing selected
# (the clipboard's old text stays home). A send that works still shows nothing of its own:
# the clip arrives and is announced. The friend is this computer itself, so anything
# sent would be announced here.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-silent-$$
e2e_configured_computer A "$ns" notepad <<'INI'
[Global]
Port=70000
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
self=127.0.0.1,CTRL+ALT+F5
Printer room=127.0.0.1
bob=10.77.0.9,CTRL+ALT+FOO
INI
check "the start-up balloon names both mistakes" e2e_drv A wait-balloon 15000 \
  "Tessaloranth.ini: Port=70000 is not a port; using 17891; bob's hotkey CTRL+ALT+FOO is not a hotkey."
check "the default UDP port 17891 is bound" port_held A 17891

check "a clip of 70,000 bytes is on the clipboard" e2e_drv A setclip-size 70000
check "choosing friend self in the menu: the balloon says it is too large" \
  eval 'e2e_drv A choose-friend 0 && e2e_drv A wait-balloon 10000 "one clip holds at most 65,507."'

check "choosing the receive-only friend: the balloon says it only sends to us" \
  eval 'e2e_drv A setclip "small" && e2e_drv A choose-friend 1 &&
        e2e_drv A wait-balloon 10000 "Not sent: Printer room can only send to you"'

holder_out="$E2E_WORK/clip-hold.out"
e2e_bg A "$holder_out" wine "$TESS_DRIVER" clip-hold 60000
holder=$E2E_PID
check "another program opens the clipboard and keeps it open" output_has "$holder_out" "clipboard held" 15
check "choosing friend self: the balloon says the clipboard is in use" \
  eval 'e2e_drv A choose-friend 0 && e2e_drv A wait-balloon 10000 "another program is using the clipboard"'
check "the other program lets go of the clipboard" e2e_drv A close DriverHolder
check "... and ends" exit_code_is 0 "$holder" 15

check "the clipboard holds an old secret; notepad is empty and in the foreground" \
  eval 'e2e_drv A setclip "my password 1234" && e2e_drv A notepad-set "" && e2e_drv A foreground Notepad'
check "the user presses self's hotkey: nothing was copied, says the balloon" \
  eval 'e2e_drv A keys CTRL+ALT+F5 && e2e_drv A wait-balloon 10000 "Not sent to self: nothing was copied."'
check "nothing of the above was sent: no arrival was announced" \
  eval '! e2e_drv A wait-balloon 1000 "You received"'

check "a selected text sent with the hotkey arrives and is announced" \
  eval 'copy_and_send A CTRL+ALT+F5 "fine" && e2e_drv A wait-balloon 10000 "You received text from self"'
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
