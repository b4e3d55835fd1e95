#!/usr/bin/env bash
# Receipts, without a key, as two computers. First B runs no program, only a plain Linux
# listener (an older receiver): it gets A's text once, answers nothing, and A says so in
# one balloon, not again for the next clip. Then B runs the program: a clip is confirmed
# and A shows nothing; through a firewall rule on B that drops the first datagram from
# each source, the resend brings exactly one clip and A shows nothing; with everything
# dropped, A's balloon says the clip was not delivered within 3 s. A receipt with the
# right id from a stranger's address, or from B's address but another port, changes
# nothing. Last, B with AcceptFrom=Friends answers a request from its friend's address
# and not one from a forged address outside its friends.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

peer="perl $(dirname "$0")/udp_peer.pl"
# Wine's tray shows a balloon about 2 s after the program asks for it (a start-up balloon
# and a failed send's take as long); the program's own 2.5 s are checked in-process.
tray_delay=2500
e2e_two_computers
e2e_ini A <<'INI'
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
b_ini() {
  e2e_ini B <<INI
[Global]
HotkeyPaste=CTRL+SHIFT+INS
$1
[Friends]
ay=10.77.0.1
INI
}
b_ini ""
e2e_start A
e2e_notepad A
e2e_notepad B
# B's firewall: FIREWALL first (the first datagram from each source dropped), all, or none.
firewall() {
  ip netns exec "$E2E_NS_B" nft flush ruleset
  case $1 in
    first) ip netns exec "$E2E_NS_B" nft -f - <<'NFT' ;;
table inet receipts {
  set seen { type ipv4_addr; flags dynamic; }
  chain input {
    type filter hook input priority 0;
    udp dport 17891 ip saddr @seen accept
    udp dport 17891 add @seen { ip saddr } drop
  }
}
NFT
    all) ip netns exec "$E2E_NS_B" nft add table inet receipts &&
      ip netns exec "$E2E_NS_B" nft add chain inet receipts input '{ type filter hook input priority 0; }' &&
      ip netns exec "$E2E_NS_B" nft add rule inet receipts input udp dport 17891 drop ;;
  esac
}
lines() { [ "$(wc -l <"$1")" = "$2" ]; }
has_text() { grep -q "^$(printf '%s' "$2" | od -An -tx1 | tr -d ' \n')00" "$1"; }
stop_b() { e2e_drv B close Tessaloranth >/dev/null && e2e_wait_exit "${E2E_APP[B]}" 15; }
start_b() { e2e_start B && e2e_soon 10 e2e_expect_failure "error 10048" e2e_drv B port-free 17891; }

old=$E2E_WORK/old-receiver
: >"$old"
e2e_background ip netns exec "$E2E_NS_B" $peer listen 10.77.0.2 17891 20 "$old"
listener=$E2E_BG_PID
check "an older receiver (a plain listener) holds B's port" port_held B 17891
check "A sends a clip to B" copy_and_send A CTRL+ALT+F5 "for an older receiver"
check "A says once that B did not confirm it (older version or unreachable)" \
  e2e_drv A wait-balloon $((3000 + tray_delay)) "No receipt from bee at 10.77.0.2. An older Tessaloranth takes clips"
check "the older receiver got the text once: no copies for a computer that never answered" \
  eval 'lines "$old" 1 && has_text "$old" "for an older receiver"'
check "another balloon takes its place" \
  eval 'e2e_drv A setclip-size 70000 && e2e_drv A choose-friend 0 && e2e_drv A wait-balloon 5000 "65,507"'
check "A sends a second clip to the older receiver" copy_and_send A CTRL+ALT+F5 "once more"
check "A says nothing more about it" eval '! e2e_drv A wait-balloon $((3000 + tray_delay)) "No receipt"'
check "the older receiver got it once" eval 'lines "$old" 2 && has_text "$old" "once more"'
check "the older receiver ends" e2e_wait_exit "$listener" 25

check "B starts the program" start_b
check "A sends a clip to B" copy_and_send A CTRL+ALT+F5 "confirmed"
check "B pastes it" only_clip_is B 1 "confirmed"
check "A shows no failure" eval '! e2e_drv A wait-balloon $((3000 + tray_delay)) "Not delivered"'

firewall first
check "through a link that drops the first datagram, A sends a clip" copy_and_send A CTRL+ALT+F5 "sent again"
check "A shows no failure" eval '! e2e_drv A wait-balloon $((3000 + tray_delay)) "Not delivered"'
check "B queued exactly one clip" only_clip_is B 1 "sent again"

firewall all
check "through a link that drops everything, A sends a clip" copy_and_send A CTRL+ALT+F5 "lost"
check "A's balloon says it was not delivered, within 3 s (and the tray's delay)" \
  e2e_drv A wait-balloon $((3000 + tray_delay)) \
  "Not delivered to bee: no answer from 10.77.0.2. Is that computer on, and does its firewall let UDP port 17891 in?"

firewall none
check "B stops" stop_b
ip -n "$E2E_NS_B" addr add 10.77.0.9/24 dev "$(ip -n "$E2E_NS_B" -o link show type veth | awk -F': ' '{print $2}' | cut -d@ -f1)"
for from in 10.77.0.9:17891 10.77.0.2:40000; do
  check "another balloon takes the last one's place" \
    eval 'e2e_drv A setclip-size 70000 && e2e_drv A choose-friend 0 && e2e_drv A wait-balloon 5000 "65,507"'
  e2e_background ip netns exec "$E2E_NS_B" $peer answer 10.77.0.2 17891 "$from" plain 8 >"$E2E_WORK/forger"
  forger=$E2E_BG_PID
  check "a forger holds B's port and answers from $from" port_held B 17891
  check "A sends a clip" eval 'e2e_drv A setclip "forged receipt" && e2e_drv A choose-friend 0'
  check "the receipt from $from changes nothing: A says it was not delivered" \
    e2e_drv A wait-balloon $((3000 + tray_delay)) "Not delivered to bee"
  check "the forger ends, having answered" \
    eval 'e2e_wait_exit "$forger" 15 && grep -q "answered a request from 10.77.0.1" "$E2E_WORK/forger"'
done

b_ini "AcceptFrom=Friends"
check "B starts with AcceptFrom=Friends" start_b
ip -n "$E2E_NS_A" addr add 10.77.0.8/24 dev "$(ip -n "$E2E_NS_A" -o link show type veth | awk -F': ' '{print $2}' | cut -d@ -f1)"
check "a request from the friend's address is answered" \
  ip netns exec "$E2E_NS_A" $peer ask 10.77.0.1:40001 10.77.0.2 17891 1 2
check "a request from an address outside the friends is not" \
  eval '! ip netns exec "$E2E_NS_A" $peer ask 10.77.0.8:40001 10.77.0.2 17891 1 2'
