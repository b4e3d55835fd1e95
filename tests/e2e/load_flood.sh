#!/usr/bin/env bash
# Load from a plain Linux process on computer B, in datagrams of 40,000 to 60,000 bytes.
#
# A flood: 5,000 datagrams as fast as possible from a stranger's address (10.77.0.3), with
# five from the friend's address (10.77.0.2) among them. The receiver drains the socket
# at each wake; clips from a stranger hold at most 100 places of the queue, so the first
# 100 of the flood are queued and the rest refused, while the friend's clips the socket
# kept all find room. Choosing "Paste from Network" until nothing is pending gives them
# back in their sending order, byte for byte.
#
# A sustained load, twice: 100 datagrams a second for 6 s, faster than the receiver takes
# them, so that hundreds of clips (megabytes) wait in the queue at once. They too come
# back in order, and the program's resident memory returns: most of it after the first
# load, and after the second to its level after the first.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_require_root

nsa=tess-fa-$$
nsb=tess-fb-$$
e2e_netns "$nsa"
e2e_netns "$nsb"
e2e_netns_link "$nsa" 10.77.0.1/24 "$nsb" 10.77.0.2/24
veth_b=$(ip -n "$nsb" -o link show type veth | sed -n 's/^[0-9]*: \([^@:]*\).*/\1/p')
ip -n "$nsb" addr add 10.77.0.3/24 dev "$veth_b"
e2e_configured_computer A "$nsa" <<'INI'
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
check "the program has bound UDP port 17891" port_held A 17891
# The program asks for 1 MiB; Linux grants at most net.core.rmem_max, doubled.
e2e_say "     receive buffer: $(e2e_rcvbuf "$nsa" 17891) bytes granted by the system"
pid=${E2E_APP[A]}
numbered="$e2e_source_dir/tests/e2e/numbered.pl"

udp_counter() { e2e_udp_counter "$nsa" "$1"; }

# Before a load: the counters and the memory to compare with afterwards.
start_load() {
  read_before=$(udp_counter InDatagrams)
  dropped_before=$(udp_counter RcvbufErrors)
  rss_before=$(e2e_rss_kb "$pid")
  rss_peak=$rss_before
}

# Waits (bounded) until the receiver has taken all the socket kept, noting the largest
# resident memory meanwhile, then pastes every pending clip and checks them: all the
# socket kept, or with "bounded" as many as the queue's bounds let in.
drain_and_paste() {
  local name=$1 bounded=${2:-} deadline=$(($(date +%s) + 60)) stats rss
  until stats=$(e2e_udp_stats "$nsa" 17891) && [ "${stats%% *}" = 0 ]; do
    rss=$(e2e_rss_kb "$pid") && [ "$rss" -gt "$rss_peak" ] && rss_peak=$rss
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.1
  done
  check "the receiver has taken every datagram the socket kept" udp_drained "$nsa" 17891 0
  check "the program still runs" e2e_running A
  taken=$(($(udp_counter InDatagrams) - read_before))
  dropped=$(($(udp_counter RcvbufErrors) - dropped_before))
  rss=$(e2e_rss_kb "$pid") && [ "$rss" -gt "$rss_peak" ] && rss_peak=$rss
  check "every clip taken comes back through \"Paste from Network\"" \
    eval "e2e_drv A paste-all 1 >'$E2E_WORK/$name.out' && tail -n 1 '$E2E_WORK/$name.out'"
  head -n -1 "$E2E_WORK/$name.out" >"$E2E_WORK/$name.clips"
  if [ -n "$bounded" ]; then
    check "the clips the program queued are pasted in sending order, byte for byte" \
      perl "$numbered" check "$E2E_WORK/$name.clips"
  else
    check "the $taken clips the program took are pasted in sending order, byte for byte" \
      perl "$numbered" check "$E2E_WORK/$name.clips" "$taken"
  fi
  rss_after=$(e2e_rss_kb "$pid")
}

# A first clip pasted, so that what a paste needs once is there before memory is measured.
check "a first clip is queued and pasted" eval \
  'e2e_drv A send-udp 127.0.0.1 17891 warm-up && e2e_drv A wait-balloon 15000 &&
   e2e_drv A paste-all 1 >"$E2E_WORK/warm-up.out" && grep -q "^warm-up" "$E2E_WORK/warm-up.out"'
check "nothing is pending" udp_drained "$nsa" 17891 10

start_load
flood_start=$EPOCHREALTIME
check "B floods A with 5,000 datagrams, and the friend's address sends five among them" \
  ip netns exec "$nsb" perl "$numbered" send 10.77.0.1 17891 0 10.77.0.3 flood 5000 10.77.0.2 friend 1000
flood_seconds=$(awk -v a="$flood_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
sent=$(sed -n 's/^sent \([0-9]*\) datagrams of flood and \([0-9]*\).*/\1 + \2/p' "$E2E_WORK/check.out")
drain_and_paste flood bounded
check "the stranger's clips hold no more than their 100 places" \
  test "$(grep -c '^flood ' "$E2E_WORK/flood.clips")" -le 100
check "the friend's first clip, sent before the flood, is among them" \
  grep -q "^friend 00001 " "$E2E_WORK/flood.clips"
e2e_say "     flood: sent $sent in $flood_seconds s; the socket kept $taken and dropped $dropped"
e2e_say "     resident memory: $rss_before kB before, $rss_peak kB at most, $rss_after kB after"

# Twice: Wine's heap keeps part of what the first load's clips took (pages it does not
# decommit after they are freed) and reuses it for the second, whose peak therefore stays
# at the first's; a leak would raise it.
for round in 1 2; do
  start_load
  check "B sends 600 datagrams, 100 a second" \
    ip netns exec "$nsb" perl "$numbered" send 10.77.0.1 17891 100 10.77.0.2 steady$round 600
  drain_and_paste steady$round
  e2e_say "     sustained load $round: the socket kept $taken and dropped $dropped"
  e2e_say "     resident memory: $rss_before kB before, $rss_peak kB at most, $rss_after kB after"
  check "hundreds of clips were pending at once" test "$taken" -ge 200
  if [ $round = 1 ]; then
    # A leak gives nothing back. Wine's heap keeps a varying part of the pages freed
    # clips used (45 to 70 percent with about 300 clips pending), so the bound is loose;
    # the comparison after the second load below is the strict one.
    check "at least a fifth of the memory the queue took is given back at once" \
      test $((rss_after - rss_before)) -le $(((rss_peak - rss_before) * 4 / 5))
    rss_first=$rss_before
    rss_first_peak=$rss_peak
  fi
done
# The second load reuses what the heap kept from the first, so leaked clips would push it
# past the first load's peak; how much the heap keeps afterwards varies by megabytes.
check "during and after the second load resident memory stays within 1 MB of the first load's peak" \
  test "$rss_peak" -le $((rss_first_peak + 1024))
e2e_say "     resident memory: $rss_first kB before the loads, $rss_after kB after both"

# A forged flood of small datagrams from the stranger's address, 2,000 a second for 6 s,
# and in the middle of it one clip from the friend. The receiver drains the socket at each
# wake and the strangers' clips hold only their tenth of the queue, so the friend's clip
# is neither dropped by the system nor refused as "queue full". The figure is the time
# until its balloon shows, beside the same time for a friend's clip without a flood (an
# upper bound each: it includes the start of the driver that looks, and Wine's tray).
check "the driver is ready to look for balloons" eval 'e2e_drv A wait-balloon 1 >/dev/null || true'
quiet_sent=$EPOCHREALTIME
ip netns exec "$nsb" perl -MIO::Socket::INET -e \
  'IO::Socket::INET->new(Proto => "udp", LocalAddr => "10.77.0.2", PeerAddr => "10.77.0.1:17891")->send("friend alone")'
check "the friend's clip arrives without a flood" e2e_drv A wait-balloon 5000 "friend alone"
quiet_seconds=$(awk -v a="$quiet_sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
check "the friend's clip is pasted" eval 'e2e_drv A paste-all 1 | grep -q "^friend alone"'
ip netns exec "$nsb" perl -MIO::Socket::INET -MTime::HiRes=time,sleep -e '
  my $s = IO::Socket::INET->new(Proto => "udp", LocalAddr => "10.77.0.3", PeerAddr => "10.77.0.1:17891") or die;
  my ($start, $payload) = (time, "s" x 200);
  for my $n (1 .. 12000) { $s->send($payload); my $due = $start + $n / 2000; my $wait = $due - time; sleep $wait if $wait > 0 }
' &
small_flood=$!
flood_read=$(udp_counter InDatagrams)
check "the flood is under way" eval \
  'for i in $(seq 100); do [ $(($(udp_counter InDatagrams) - flood_read)) -ge 2000 ] && break; sleep 0.05; done;
   [ $(($(udp_counter InDatagrams) - flood_read)) -ge 2000 ]'
friend_sent=$EPOCHREALTIME
ip netns exec "$nsb" perl -MIO::Socket::INET -e \
  'IO::Socket::INET->new(Proto => "udp", LocalAddr => "10.77.0.2", PeerAddr => "10.77.0.1:17891")->send("friend in the flood")'
check "the friend's clip arrives during the flood" e2e_drv A wait-balloon 5000 "from bee"
friend_seconds=$(awk -v a="$friend_sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
wait "$small_flood"
small_dropped=$(($(udp_counter RcvbufErrors) - dropped_before))
e2e_say "     small flood: the friend's clip was shown $friend_seconds s after it was sent ($quiet_seconds s without a flood); the system dropped $small_dropped datagrams"
check "the friend's clip is queued, with at most 100 of the stranger's" eval \
  'e2e_drv A paste-all 1 >"$E2E_WORK/small.out" && grep -q "^friend in the flood" "$E2E_WORK/small.out" &&
   [ "$(grep -c "^s\{200\}" "$E2E_WORK/small.out")" -le 100 ]'

check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
