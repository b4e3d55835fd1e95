#!/usr/bin/env bash
# The Linux program and the Windows program exchange clips, as two computers: L runs
# tessaloranth on its X display, W runs Tessaloranth.exe and notepad under Wine. Each
# user works as usual: on L, text highlighted in a text window goes out with the friend
# hotkey and W pastes it into notepad; W's notepad text goes out with W's friend hotkey
# and L's paste hotkey types it into the text window. Greek, CJK, an emoji and a line
# break both ways, each clip confirmed by a receipt from the other side; a clip from L
# through a link that drops everything gets L's "Not delivered" notice within 3 s. Then the
# same with a shared key on both sides: encrypted both ways, tagged receipts both ways, and
# a capture of the link holds none of the text.
# TESS_BIN names the build folder of Tessaloranth.exe and driver.exe.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
lx_require_root
[ -x "${TESS_BIN:-}/Tessaloranth.exe" ] || [ -f "${TESS_BIN:-}/Tessaloranth.exe" ] ||
  { echo "skipped: no Tessaloranth.exe in TESS_BIN (cmake --build --preset win32)"; exit 77; }
command -v wine >/dev/null || { echo "skipped: wine missing (scripts/install-deps)"; exit 77; }
lx_check=$(declare -f check)
. "$here/../../e2e/lib.sh"
# Both harnesses end what they started, the Linux computers first.
trap 'rc=$?; lx_release $rc; (exit $rc); e2e_cleanup' EXIT
unset -f check
eval "$lx_check"

port=17997
lx_computer L 10.78.7.1
w_ns=tess-lw-$$
e2e_netns "$w_ns"
e2e_netns_link "${LX_NS[L]}" 10.78.7.1/24 "$w_ns" 10.78.7.2/24
e2e_computer W "$w_ns"

# configure KEYLINE: both computers' ini files, each with the other as a friend.
configure() {
  write_ini L "[Global]
Port=$port
$1
[Friends]
Wendy=10.78.7.2,WIN+F6"
  printf '[Global]\r\nPort=%s\r\nHotkeyPaste=CTRL+SHIFT+INS\r\n%s\r\n[Friends]\r\nLinus=10.78.7.1,CTRL+ALT+F5\r\n' \
    "$port" "$1" | e2e_ini W
}
# capture_link NAME PORT DIR: every UDP packet to or from PORT seen on NAME's links, one
# file each in DIR, named by its number and its source address (a packet socket, so that
# nothing stands between the two programs).
capture_link() {
  mkdir -p "$3"
  on_background "$1" perl -e '
    my ($port, $dir) = @ARGV;
    # AF_PACKET, SOCK_DGRAM, every protocol: only such a socket sees outgoing packets too.
    socket(my $s, 17, 2, 0x0300) or die "packet socket: $!";
    open(my $ready, ">", "$dir.ready") and close $ready;
    for (my $n = 1; ; ) {
      defined recv($s, my $p, 70000, 0) or next;
      next unless length($p) > 28 && ord($p) >> 4 == 4 && ord(substr($p, 9, 1)) == 17;  # IPv4, UDP
      my $ihl = (ord($p) & 15) * 4;
      my ($from, $to) = unpack("nn", substr($p, $ihl, 4));
      next unless $from == $port || $to == $port;
      my $source = join(".", unpack("C4", substr($p, 12, 4)));
      open(my $f, ">", "$dir/" . $n++ . "-$source") or die; binmode $f;
      print $f substr($p, $ihl + 8); close $f;
    }' "$2" "$3"
  wait_for 10 test -f "$3.ready"
}
captured_from() { grep -laF -- "$2" "$1"/*-"$3" 2>/dev/null | grep -q .; }
# receipt_from DIR ADDRESS SIZE: the capture holds a receipt of SIZE bytes sent from ADDRESS.
receipt_from() {
  local f
  for f in "$1"/*-"$2"; do
    [ -f "$f" ] && [ "$(stat -c %s "$f")" = "$3" ] && [ "$(head -c 5 "$f" | od -An -tx1 | tr -d ' \n')" = 0054535231 ] &&
      return 0
  done
  return 1
}
# within_ms MS COMMAND...: the command succeeds within MS milliseconds of $started_us.
within_ms() {
  local deadline=$((started_us + $1 * 1000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
arrivals_on_L() { grep -c "You received text from Wendy" "$LX_WORK/L.log" || true; }

# l_to_w TEXT: L's user highlights TEXT in a text window and presses Wendy's hotkey; W's
# user pastes into notepad until it holds TEXT with Windows line breaks.
l_to_w() {
  selected=$1
  printf '%s' "$1" >"$LX_WORK/selected"
  text_window L "$LX_WORK/selected"
  on L xdotool key ctrl+a
  check "L's text window highlights the text (the PRIMARY selection)" \
    wait_for 10 eval '[ "$(on L xclip -o -selection primary 2>/dev/null)" = "$selected" ]'
  on L xdotool key super+F6
  check "W's tray announces the clip from L" e2e_drv W wait-balloon 15000
  e2e_drv W notepad-set ""
  check "W's paste hotkey pastes it into notepad, lines ending CR LF" \
    paste_until W CTRL+SHIFT+INS "${1//$'\n'/$'\r\n'}" 20
  kill "${LX_PIDS[-1]}" 2>/dev/null || true
}

# w_to_l TEXT: W's user sends notepad's TEXT with Linus's hotkey; L's paste hotkey types
# it into an empty text window.
w_to_l() {
  local before
  before=$(arrivals_on_L)
  check "W's notepad text goes out with the friend hotkey" copy_and_send W CTRL+ALT+F5 "${1//$'\n'/$'\r\n'}"
  check "L announces the clip from W" wait_for 15 eval '[ "$(arrivals_on_L)" -gt '"$before"' ]'
  text_window L
  on L xdotool key super+Insert
  check "L's paste hotkey types it into the text window, lines ending LF" wait_for 10 window_text_is L "$1"
  kill "${LX_PIDS[-1]}" 2>/dev/null || true
}

configure ""
start_program L
e2e_start W
e2e_notepad W
check "W holds its port" port_held W $port
check "a capture of L's link starts" capture_link L $port "$LX_WORK/plain"
unicode=$'Καλημέρα €\n你好世界 😀 end'
l_to_w "$unicode"
w_to_l "$unicode"
w_to_l "plain ASCII from notepad"
check "W confirmed L's clip with a receipt" wait_for 5 receipt_from "$LX_WORK/plain" 10.78.7.2 13
check "L confirmed W's clips with receipts" wait_for 5 receipt_from "$LX_WORK/plain" 10.78.7.1 13
check "L says nothing of a missing receipt" eval '! log_has L "No receipt" && ! log_has L "Not delivered"'

# W's firewall drops every datagram to its port: L's next clip, to a friend that has
# confirmed before, is reported as not delivered within 3 s.
ip netns exec "$w_ns" nft -f - <<NFT
table inet tess_drop {
  chain input {
    type filter hook input priority 0;
    udp dport $port drop
  }
}
NFT
printf 'lost on the way' >"$LX_WORK/selected"
text_window L "$LX_WORK/selected"
on L xdotool key ctrl+a
check "L's text window highlights the text" \
  wait_for 10 eval '[ "$(on L xclip -o -selection primary 2>/dev/null)" = "lost on the way" ]'
started_us=${EPOCHREALTIME/./}
on L xdotool key super+F6
check "L's notice says the clip was not delivered, within 3 s" within_ms 3000 log_has L \
  "Not delivered to Wendy: no answer from 10.78.7.2. Is that computer on, and does its firewall let UDP port $port in?"
kill "${LX_PIDS[-1]}" 2>/dev/null || true
ip netns exec "$w_ns" nft delete table inet tess_drop

# A shared key on both sides: every clip is encrypted, and each side takes the other's.
e2e_drv W close Tessaloranth >/dev/null
check "W's program ends" e2e_wait_exit "${E2E_APP[W]}" 15
on L "$TESS" quit
check "L's program ends" wait_for 10 eval '! kill -0 ${LX_PROGRAM_PID[L]} 2>/dev/null'
configure "SharedKey=correct horse battery staple"
: >"$LX_WORK/L.log"
start_program L
e2e_start W
check "W holds its port again" port_held W $port
capture=$LX_WORK/capture
check "a capture of L's link starts" capture_link L $port "$capture"
sealed=$'Σφραγισμένο 封印 🔒\nline two'
l_to_w "$sealed"
w_to_l "$sealed"
notice="[encrypted clip: set the same SharedKey"
check "L's clip travelled encrypted" captured_from "$capture" "$notice" 10.78.7.1
check "W's clip travelled encrypted" captured_from "$capture" "$notice" 10.78.7.2
check "W confirmed L's clip with a tagged receipt" wait_for 5 receipt_from "$capture" 10.78.7.2 45
check "L confirmed W's clip with a tagged receipt" wait_for 5 receipt_from "$capture" 10.78.7.1 45
check "L says nothing of a missing receipt" eval '! log_has L "No receipt" && ! log_has L "Not delivered"'
for part in "line two" "封印" "Σφραγισμένο"; do
  check "the capture holds none of the text: $part" eval '! grep -qaF -- "$part" "$capture"/*'
done
