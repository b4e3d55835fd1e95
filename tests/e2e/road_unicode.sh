#!/usr/bin/env bash
# Text outside the ANSI code page (Greek, CJK, an emoji) crosses from one notepad to the
# other intact, and old-style datagrams still paste as before. Both computers run code
# page 1252 and read an ini in UTF-8 with friends' names beyond ASCII: B's file starts
# with the byte-order mark and [Global] on its first line, A's has no mark. A plain
# Linux process then plays a sender that is not the program: a datagram with the UTF-8
# extension pastes its Unicode text, one with a broken extension pastes its ANSI part, and
# a plain old datagram (with bytes after its NUL) pastes its text as before.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

e2e_two_computers
printf '[Friends]\nJ\xc3\xbcrgen \xe6\x9d\x8e=10.77.0.2,CTRL+ALT+F5\n[Global]\nPort=23456\n' |
  e2e_ini A
printf '\xef\xbb\xbf[Global]\r\nPort=23456\r\nHotkeyPaste=CTRL+SHIFT+INS\r\n[Friends]\r\n\xce\x94\xce\xae\xce\xbc\xce\xb7\xcf\x84\xcf\x81\xce\xb1=10.77.0.1\r\n' |
  e2e_ini B
for c in A B; do
  e2e_start $c
  e2e_notepad $c
done

check "B read [Global] on the line after the byte-order mark: port 23456 is held" port_held B 23456
check "and its paste hotkey CTRL+SHIFT+INS" hotkey_held B CTRL+SHIFT+INS

text=$(printf '\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 \xe2\x82\xac\r\n\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80 end')
check "A copies Greek, CJK and an emoji from its notepad with the friend's hotkey" \
  copy_and_send A CTRL+ALT+F5 "$text"
check "B's shell shows the arrival balloon" e2e_drv B wait-balloon 15000
check "B's paste hotkey pastes the text into B's notepad intact" paste_until B CTRL+SHIFT+INS "$text" 20

# A plain Linux process at A's address sends DATAGRAM (perl string syntax) to B.
send_from_linux() {
  ip netns exec "$E2E_NS_A" perl -MIO::Socket::INET -e '
    my $s = IO::Socket::INET->new(Proto => "udp", PeerAddr => "10.77.0.2:23456") or die "$!\n";
    $s->send(eval $ARGV[0]) or die "$!\n";' "$1"
}
# B's user empties notepad, then pastes until it holds TEXT.
paste_fresh() { e2e_drv B notepad-set "" && paste_until B CTRL+SHIFT+INS "$1" 20; }

cjk=$(printf '\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xce\xb1\xce\xb2')
check "a Linux sender's datagram with the UTF-8 extension arrives" \
  send_from_linux '"?? ??\0TSX1" . "\x07\x02\0\0\0xy" . "\x01\x0e\0\0\0" . "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xce\xb1\xce\xb2"'
check "and pastes as its Unicode text" paste_fresh "$cjk"
check "a datagram whose extension is broken (a length past its end) arrives" \
  send_from_linux '"ANSI part \xe9\0TSX1" . "\x01\x40\0\0\0" . "\xce\xb1"'
check "and pastes as its ANSI part" paste_fresh "$(printf 'ANSI part \xc3\xa9')"
check "a plain old datagram with bytes after its NUL arrives" \
  send_from_linux '"old caf\xe9 \xb5\0after the NUL"'
check "and pastes byte for byte as before" paste_fresh "$(printf 'old caf\xc3\xa9 \xc2\xb5')"
