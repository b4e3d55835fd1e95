#!/usr/bin/env bash
# A datagram from a plain Linux process that is nobody's friend (a third namespace, bash's
# /dev/udp, no Wine) is still queued and pasted. Its payload has no NUL at the end and
# bytes above 0x7F; what is pasted is exactly its bytes read as ANSI text.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

e2e_require_root
ns=tess-one-$$
stranger=tess-x-$$
e2e_netns "$ns"
e2e_netns "$stranger"
e2e_netns_link "$ns" 10.77.1.1/24 "$stranger" 10.77.1.9/24
e2e_configured_computer A "$ns" notepad <<'INI'
[Global]
Port=23456
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI

# One write on a UDP socket is one datagram.
check "a Linux process at 10.77.1.9 sends a datagram to 10.77.1.1:23456" \
  ip netns exec "$stranger" bash -c 'exec 3>/dev/udp/10.77.1.1/23456 && printf "no NUL at the end: caf\xe9 \xb5" >&3'
check "A's paste hotkey pastes them into notepad" \
  paste_until A WIN+INS "$(printf 'no NUL at the end: caf\xc3\xa9 \xc2\xb5')" 20
