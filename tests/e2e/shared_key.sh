#!/usr/bin/env bash
# Two computers that share a key. A datagram A sends is captured on its way by a plain
# Linux listener on B: encrypted, it holds none of the text's bytes. Then, with B's
# program running: a datagram without a tag from A's own address, the captured one with
# one bit flipped, the captured one (stamped before B started: a replay across B's start),
# and the captured one sent back to A from B's address (it names B) - none is queued. Greek text and an emoji cross encrypted both ways. A with Encrypt=No
# sends sealed clear text, which B takes; B restarted without a key pastes that text, and
# the notice for what A sends encrypted. B with AcceptFrom=Friends takes its friend's
# datagrams and refuses a stranger's.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

e2e_two_computers
e2e_ini A <<'INI'
[Global]
SharedKey=correct horse battery staple
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
keyed_b() {
  e2e_ini B <<'INI'
[Global]
SharedKey=correct horse battery staple
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
ay=10.77.0.1,CTRL+SHIFT+F6
INI
}
keyed_b
e2e_start A
e2e_notepad A
e2e_notepad B

# udp_capture NS ADDR PORT FILE: a Linux process there writes the next datagram to FILE.
udp_capture() {
  ip netns exec "$1" perl -MIO::Socket::INET -e '
    my $s = IO::Socket::INET->new(Proto => "udp", LocalAddr => "$ARGV[0]:$ARGV[1]") or die "bind: $!\n";
    $s->recv(my $d, 65535) // die "recv: $!\n";
    open my $out, ">:raw", "$ARGV[2].part" or die; print $out $d; close $out;
    rename "$ARGV[2].part", $ARGV[2] or die;' "$2" "$3" "$4"
}
# udp_send_file NS FROM HOST PORT FILE [FLIP]: a Linux process sends FILE's bytes from
# address FROM, with bit FLIP (counted from the first byte's lowest bit) inverted.
udp_send_file() {
  ip netns exec "$1" perl -MIO::Socket::INET -e '
    open my $in, "<:raw", $ARGV[3] or die; local $/; my $d = <$in>;
    vec($d, $ARGV[4], 1) ^= 1 if defined $ARGV[4];
    my $s = IO::Socket::INET->new(Proto => "udp", LocalAddr => $ARGV[0], PeerAddr => "$ARGV[1]:$ARGV[2]") or die;
    $s->send($d) == length $d or die "send: $!\n"; print length($d), " bytes sent\n";' "${@:2}"
}
restart_b() {
  e2e_drv B close Tessaloranth >/dev/null && e2e_wait_exit "${E2E_APP[B]}" 15 || return 1
  e2e_start B && e2e_soon 10 e2e_expect_failure "error 10048" e2e_drv B port-free 17891
}

captured=$E2E_WORK/captured
e2e_background udp_capture "$E2E_NS_B" 10.77.0.2 17891 "$captured"
listener=$E2E_BG_PID
check "B's Linux listener is ready" port_held B 17891
check "A sends a clip to B with the key" copy_and_send A CTRL+ALT+F5 "captured clip"
check "the listener on B captures A's datagram and ends" e2e_wait_exit "$listener" 10
check "the datagram is the notice, its NUL, the magic, the recipient, the receipt request and the encrypted record, without the text" \
  perl -e 'local $/; my $d = <STDIN>; printf "%d bytes\n", length $d;
    exit !($d =~ /^\[encrypted clip: [^\0]*\]\0TSX1\x04\x04\0\0\0\x0A\x4D\0\x02\x05\x08\0\0\0.{8}\x03\x31\0\0\0/s &&
           length $d == 72 + 4 + 9 + 13 + 5 + 36 + 13 &&
           index($d, "captured") < 0 && index($d, "clip\0") < 0)' <"$captured"

e2e_start B
check "B holds its port" port_held B 17891
check "a Linux process at A's address sends an untagged clip" \
  ip netns exec "$E2E_NS_A" bash -c 'exec 3>/dev/udp/10.77.0.2/17891 && printf "untagged\0" >&3'
check "the captured datagram is sent with one bit of its text flipped" \
  udp_send_file "$E2E_NS_A" 10.77.0.1 10.77.0.2 17891 "$captured" 3
check "the captured datagram is sent with one bit of its tag flipped" \
  udp_send_file "$E2E_NS_A" 10.77.0.1 10.77.0.2 17891 "$captured" $(((72 + 4 + 9 + 13 + 5 + 36 + 13) * 8 - 1))
check "the captured datagram, stamped before B started, is sent as it was" \
  udp_send_file "$E2E_NS_A" 10.77.0.1 10.77.0.2 17891 "$captured"
check "B's port is drained" udp_drained "$E2E_NS_B" 17891 10
check "A sends a clip after B started" copy_and_send A CTRL+ALT+F5 "after the start"
check "only that clip was queued on B" only_clip_is B 1 "after the start"
check "the captured datagram is sent back to A from B's address" \
  udp_send_file "$E2E_NS_B" 10.77.0.2 10.77.0.1 17891 "$captured"
check "A's port is drained" udp_drained "$E2E_NS_A" 17891 10
check "A queued nothing: the datagram names B" no_clip_on A 1

# Greek and an emoji are outside the code page (1252): they travel in the encrypted UTF-8.
to_b=$(printf 'From A to B:\r\n\tGr\xc3\xbc\xc3\x9fe \xe2\x82\xac5 \xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 \xf0\x9f\x98\x80')
check "A sends Greek text to B with the key" copy_and_send A CTRL+ALT+F5 "$to_b"
check "B pastes it whole" paste_until B CTRL+SHIFT+INS "$to_b" 20
to_a=$(printf 'From B to A: \xc3\xa9t\xc3\xa9 \xce\xb1\xce\xb2 \xf0\x9f\x98\x80')
check "B sends to A with the key" copy_and_send B CTRL+SHIFT+F6 "$to_a"
check "A pastes it" paste_until A WIN+INS "$to_a" 20

restart_a() {
  e2e_drv A close Tessaloranth >/dev/null && e2e_wait_exit "${E2E_APP[A]}" 15 || return 1
  e2e_start A && e2e_soon 10 e2e_expect_failure "error 10048" e2e_drv A port-free 17891
}
e2e_ini A <<'INI'
[Global]
SharedKey=correct horse battery staple
Encrypt=No
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
check "A restarts with Encrypt=No" restart_a
check "A sends sealed clear text to B" copy_and_send A CTRL+ALT+F5 "sealed in clear"
check "B, with the key, pastes it" paste_until B CTRL+SHIFT+INS "sealed in clear" 20
e2e_drv B notepad-set "" >/dev/null

e2e_ini B <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
ay=10.77.0.1
INI
check "B restarts without a key" restart_b
check "A sends to B with its key, in clear" copy_and_send A CTRL+ALT+F5 "for a computer without a key"
check "B pastes the text" paste_until B CTRL+SHIFT+INS "for a computer without a key" 20
e2e_ini A <<'INI'
[Global]
SharedKey=correct horse battery staple
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
e2e_drv B notepad-set "" >/dev/null
check "A restarts encrypting" restart_a
check "A sends an encrypted clip to B" copy_and_send A CTRL+ALT+F5 "a secret"
check "B, without the key, pastes the notice" \
  paste_until B CTRL+SHIFT+INS "[encrypted clip: set the same SharedKey in Tessaloranth.ini to read it]" 20

e2e_ini B <<'INI'
[Global]
AcceptFrom=Friends
[Friends]
ay=10.77.0.1
INI
check "B restarts with AcceptFrom=Friends" restart_b
ip -n "$E2E_NS_A" addr add 10.77.0.7/24 dev "$(ip -n "$E2E_NS_A" -o link show type veth | awk -F': ' '{ print $2 }' | cut -d@ -f1)"
check "a stranger at 10.77.0.7 sends two clips, then A's address one" \
  bash -c "ip netns exec '$E2E_NS_A' perl '$(dirname "$0")/numbered.pl' send 10.77.0.2 17891 0 10.77.0.7 S 2 &&
    ip netns exec '$E2E_NS_A' perl '$(dirname "$0")/numbered.pl' send 10.77.0.2 17891 0 10.77.0.1 F 1"
check "B's port is drained" udp_drained "$E2E_NS_B" 17891 10
friend_clip_only() {
  pasted_clips B 1 "$E2E_WORK/friends-only" 1 &&
    perl "$(dirname "$0")/numbered.pl" check "$E2E_WORK/friends-only" 1 | grep " 1 F$"
}
check "only the friend's clip was queued" friend_clip_only
