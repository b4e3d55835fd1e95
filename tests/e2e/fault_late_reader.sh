#!/usr/bin/env bash
# Pastes that a clipboard viewer or a late application would lose. With a viewer reading
# every new clipboard item at once and an application that reads each Ctrl+V 400 ms
# late, four presses 100 ms apart paste the four clips once each, in order: the viewer's
# reads do not count as the application's. A clip the application never takes goes back
# to the head of the queue, and the user is told. Then logging off ends the program with
# its port and hotkeys freed, the clip pasted last still on the clipboard.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-late-$$
e2e_configured_computer A "$ns" <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
check "the program has bound UDP port 17891" port_held A 17891

viewer_out="$E2E_WORK/viewer.out"
e2e_bg A "$viewer_out" wine "$TESS_DRIVER" viewer
check "a clipboard viewer is running" output_has "$viewer_out" "viewer ready" 15
target_out="$E2E_WORK/late-target.out"
e2e_bg A "$target_out" wine "$TESS_DRIVER" slow-target 400
check "an application that reads 400 ms late is running" output_has "$target_out" "slow target ready" 15

for clip in c1 c2 c3 c4; do
  check "the clip \"$clip\" arrives" e2e_drv A send-udp 127.0.0.1 17891 "$clip"
  check "... and is taken off the socket" udp_drained "$ns" 17891 10
done
check "the late application is in the foreground" e2e_drv A foreground SlowTarget
check "the user presses CTRL+SHIFT+INS four times, 100 ms apart" e2e_drv A keys CTRL+SHIFT+INS 4 100
check "the application pastes four times" output_has "$target_out" "pasted c4" 15
check "it pasted c1, c2, c3, c4: each clip once, in order" \
  eval "grep '^pasted' '$target_out' | tr -d '\r' | tee /dev/stderr | paste -sd, | grep -qx 'pasted c1,pasted c2,pasted c3,pasted c4'"
check "the viewer saw the clipboard change" output_has "$viewer_out" "viewer read" 5
check "the application ends" e2e_drv A close SlowTarget

e2e_bg A "$target_out.never" wine "$TESS_DRIVER" slow-target 600000
check "an application that never reads is running" output_has "$target_out.never" "slow target ready" 15
check "a fifth clip arrives" eval 'e2e_drv A send-udp 127.0.0.1 17891 c5 && udp_drained "$ns" 17891 10'
check "the application is in the foreground" e2e_drv A foreground SlowTarget
check "the user pastes into it" e2e_drv A keys CTRL+SHIFT+INS
check "a balloon says the clip was not pasted and is first in line again" \
  e2e_drv A wait-balloon 10000 "did not take the clip in time"
check "the application ends" e2e_drv A close SlowTarget
check "the clip is still queued: the paste entry pastes it" \
  eval 'e2e_drv A paste-all 1 >"$E2E_WORK/rest.out"; cat "$E2E_WORK/rest.out"; grep -qx c5 "$E2E_WORK/rest.out"' 

check "Windows asks whether the session may end, and ends it" e2e_drv A end-session
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
check "its port is free" port_free A 17891
check "its paste hotkey is free" hotkey_free A CTRL+SHIFT+INS
check "its friend's hotkey is free" hotkey_free A CTRL+ALT+F5
check "the clipboard still holds the clip pasted last" e2e_drv A wait-clipboard c5 5000
