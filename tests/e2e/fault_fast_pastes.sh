#!/usr/bin/env bash
# The paste hotkey pressed faster than the application takes its pastes: an application
# that handles each Ctrl+V 150 ms after it arrives, three clips pending, three presses
# 120 ms apart. Each press must paste exactly one clip, in order: the clipboard may not
# be given the next clip before the application has read the one before.
# Then a clip put on the clipboard from the menu and never read stays there after the
# program ends.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=tess-fast-$$
e2e_configured_computer A "$ns" <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
check "the program has bound UDP port 17891" port_held A 17891

target_out="$E2E_WORK/slow-target.out"
e2e_bg A "$target_out" wine "$TESS_DRIVER" slow-target 150
check "a slow application is running" output_has "$target_out" "slow target ready" 15

for clip in first second third; do
  check "the clip \"$clip\" arrives" e2e_drv A send-udp 127.0.0.1 17891 "$clip"
  check "... and is taken off the socket" udp_drained "$ns" 17891 10
done
check "the slow application is in the foreground" e2e_drv A foreground SlowTarget
check "the user presses CTRL+SHIFT+INS three times, 120 ms apart" e2e_drv A keys CTRL+SHIFT+INS 3 120
check "the application pastes three times" output_has "$target_out" "pasted third" 10
check "it pasted first, second, third: each clip once, in order" \
  eval "grep '^pasted' '$target_out' | tr -d '\r' | tee /dev/stderr | paste -sd, | grep -qx 'pasted first,pasted second,pasted third'"

check "the slow application ends" e2e_drv A close SlowTarget
check "a fourth clip arrives" eval 'e2e_drv A send-udp 127.0.0.1 17891 fourth && udp_drained "$ns" 17891 10'
check "the user chooses Paste from Network with no application to read it" e2e_drv A choose-paste 1
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
check "the clipboard still holds the fourth clip" e2e_drv A wait-clipboard fourth 5000
