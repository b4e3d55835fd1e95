#!/usr/bin/env bash
# Starts and exits under load. A plain Linux process on computer B sends numbered
# datagrams to A at a bounded rate (at most 100 a second) for the whole test. Meanwhile:
#
# - Tessaloranth is started on A and closed through its window, CYCLES times (100 by
#   default): each start shows its window, each exit comes within 15 s with code 0.
# - Then one instance runs until clips are queued, and a second instance is started: it
#   ends at once with exit code 0, and the first keeps working: once the sender stops,
#   every clip it took is pasted, in sending order.
#
# A runs inside a Wine desktop: without one, every exit waits about 2 s for Wine's
# stand-alone tray window to be taken off the X display, which would bound the cycles.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_require_root
cycles=${CYCLES:-100}

nsa=tess-ra-$$
nsb=tess-rb-$$
e2e_netns "$nsa"
e2e_netns "$nsb"
e2e_netns_link "$nsa" 10.77.0.1/24 "$nsb" 10.77.0.2/24
E2E_DESKTOP=800x600 e2e_configured_computer A "$nsa" stopped <<'INI'
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI

# Each write opens a socket of its own, so that an error reported for an earlier one
# (nobody listening between two runs) cannot stop the loop.
e2e_background ip netns exec "$nsb" bash -c \
  'for ((n = 1; ; ++n)); do printf "load %06d" $n 2>/dev/null >/dev/udp/10.77.0.1/17891; sleep 0.01; done'
sender=$E2E_BG_PID

# One cycle: start, wait for the window, close it, wait for the exit code.
cycle() {
  e2e_start A || { echo "cycle $1: no window"; return 1; }
  e2e_drv A close Tessaloranth >/dev/null || { echo "cycle $1: nothing to close"; return 1; }
  exit_code_is 0 "${E2E_APP[A]}" 15 >/dev/null || { echo "cycle $1: exit code ${E2E_RC:-none}"; return 1; }
}
run_cycles() {
  local i start longest=0 ms
  for ((i = 1; i <= cycles; ++i)); do
    start=$EPOCHREALTIME
    cycle "$i" || return 1
    ms=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
    ((ms > longest)) && longest=$ms
  done
  echo "$cycles cycles, each ended with exit code 0; the longest took $longest ms"
}
cycles_start=$EPOCHREALTIME
read_before=$(e2e_udp_counter "$nsa" InDatagrams)
check "$cycles starts and exits while datagrams keep arriving" run_cycles
e2e_say "     $(cat "$E2E_WORK/check.out"), $(awk -v a="$cycles_start" -v b="$EPOCHREALTIME" \
  'BEGIN { printf "%.1f s in all", b - a }'); they took $(($(e2e_udp_counter "$nsa" InDatagrams) - read_before)) datagrams"
check "the sender is still sending" kill -0 "$sender"

read_before=$(e2e_udp_counter "$nsa" InDatagrams)
e2e_start A
first=${E2E_APP[A]}
check "one instance runs and holds UDP port 17891" port_held A 17891
queued_20() { (($(e2e_udp_counter "$nsa" InDatagrams) - read_before >= 20)); }
check "it has taken 20 datagrams" e2e_soon 15 queued_20

second_start=$EPOCHREALTIME
e2e_bg A "$E2E_WORK/A/second.log" wine "$TESS_EXE"
check "a second instance ends at once with exit code 0" exit_code_is 0 "$E2E_PID" 15
e2e_say "     $(awk -v a="$second_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "the second instance took %.2f s", b - a }')"
check "the first instance still runs" e2e_running A
check "it still holds UDP port 17891" port_held A 17891

e2e_stop_background "$sender"
check "the first instance takes every datagram the socket kept" udp_drained "$nsa" 17891 30
taken=$(($(e2e_udp_counter "$nsa" InDatagrams) - read_before))
in_order() {
  awk -v want="$1" '
    /^pasted [0-9]+ clips$/ { next }
    !/^load [0-9][0-9][0-9][0-9][0-9][0-9]$/ { print "line " NR " is not a clip of the sender: " $0; exit 1 }
    $2 + 0 <= last { print "load " $2 " after load " last; exit 1 }
    { last = $2 + 0; ++n }
    END { if (n != want) { print n " clips, not " want; exit 1 }; print n " clips in sending order" }' "$2"
}
check "\"Paste from Network\" gives back the $taken clips it took, in sending order" \
  eval "e2e_drv A paste-all 1 >'$E2E_WORK/pasted.out' && in_order $taken '$E2E_WORK/pasted.out'"

check "WM_CLOSE is posted to the first instance's window" e2e_drv A close Tessaloranth
check "it ends with exit code 0" exit_code_is 0 "$first" 15
