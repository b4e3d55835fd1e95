#!/usr/bin/env bash
# Sending, as two computers: A runs tessaloranth, B is a plain UDP listener. A friend
# hotkey sends the PRIMARY selection (ASCII, Greek, CJK, emoji, line breaks), exactly the
# datagrams docs/wire.md gives (with the running program's receipt request after the
# text); B never answers, and A says so once; nothing selected sends nothing and says so; the menu's
# way (send --clipboard) and `send NAME -` in a pipeline, without a running program too.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
lx_require_root

port=17999
lx_computer A 10.78.2.1
lx_computer B 10.78.2.2
write_ini A "[Global]
Port=$port
[Friends]
Bob=10.78.2.2,WIN+F6
Only=10.78.2.3"
listen B 10.78.2.2 $port
start_program A

# bytes_are FILE HEX: the datagram is HEX (a text and its records) with a receipt request
# after it: the extension's magic when HEX has none, then type 05, length 8 and a random id.
bytes_are() {
  local magic=""
  [[ $2 == *" 00 54 53 58 31"* ]] || magic=" 54 53 58 31"
  hex "$1" | grep -Eqx -- "$2$magic 05 08 00 00 00( [0-9A-F]{2}){8}"
}

n=0
# sent_as DESCRIPTION TEXT HEX: selects TEXT, presses Bob's hotkey and compares the datagram.
sent_as() {
  n=$((n + 1))
  printf '%s' "$2" >"$LX_WORK/selection"
  on_background A xclip -quiet -selection primary -i "$LX_WORK/selection" >/dev/null 2>&1
  local xclip=${LX_PIDS[-1]}
  wait_for 10 eval '[ "$(on A xclip -o -selection primary 2>/dev/null)" = "$2" ]' || true
  on A xdotool key super+F6
  check "$1: one datagram arrives" wait_for 10 has_datagram B $n
  check "$1: its bytes are $3 and the request" bytes_are "$(datagram_file B $n)" "$3"
  kill $xclip 2>/dev/null || true
  wait $xclip 2>/dev/null || true
}
sent_as "ASCII" "abc" "61 62 63 00"
sent_as "Latin-1: the ANSI text in code page 1252 and, beyond ASCII, the UTF-8 record" "café" \
  "63 61 66 E9 00 54 53 58 31 01 05 00 00 00 63 61 66 C3 A9"
sent_as "Greek and the euro" "Δ€" "3F 80 00 54 53 58 31 01 05 00 00 00 CE 94 E2 82 AC"
# The hotkey works whatever the state of Num Lock and Caps Lock.
on A xdotool key Num_Lock Caps_Lock
sent_as "CJK, with Num Lock and Caps Lock on" "你好" "3F 3F 00 54 53 58 31 01 06 00 00 00 E4 BD A0 E5 A5 BD"
sent_as "an emoji, two ANSI question marks" "😀" "3F 3F 00 54 53 58 31 01 04 00 00 00 F0 9F 98 80"
on A xdotool key Num_Lock Caps_Lock
sent_as "LF as CR LF" $'a\nb' "61 0D 0A 62 00"
check "B, which never answers, is named once in a notice" \
  wait_for 10 eval '[ "$(grep -c "No receipt from Bob at 10.78.2.2" "$LX_WORK/A.log")" = 1 ]'

# With Super held: the hotkey's key held down sends once, however long it repeats; a quick
# second tap of it sends again.
printf 'held' >"$LX_WORK/selection"
on_background A xclip -quiet -selection primary -i "$LX_WORK/selection" >/dev/null 2>&1
xclip=${LX_PIDS[-1]}
wait_for 10 eval '[ "$(on A xclip -o -selection primary 2>/dev/null)" = "held" ]' || true
on A xdotool keydown super keydown F6 sleep 1.5 keyup F6 keyup super  # the key repeats meanwhile
check "a held hotkey sends" wait_for 10 has_datagram B $((n + 1))
check "once" eval '! has_datagram B $((n + 2))'
on A xdotool keydown super key --delay 1 F6 F6 keyup super
check "two quick taps with Super held send twice" wait_for 10 has_datagram B $((n + 3))
n=$((n + 3))
kill $xclip 2>/dev/null || true
wait $xclip 2>/dev/null || true

# Nothing selected: no datagram, a notification instead.
# The last xclip ended: once the server has let its PRIMARY selection go, nothing is selected.
check "the PRIMARY selection has no owner" wait_for 10 eval '! on A xclip -o -selection primary >/dev/null 2>&1'
on A xdotool key super+F6
check "nothing selected is announced" wait_for 10 log_has A "Not sent to Bob: nothing was copied"
check "and nothing was sent" eval '! has_datagram B $((n + 1))'

# The clipboard, as the menu entry sends it.
printf 'from the clipboard' >"$LX_WORK/clipboard"
on_background A xclip -quiet -selection clipboard -i "$LX_WORK/clipboard" >/dev/null 2>&1
clip=${LX_PIDS[-1]}
wait_for 10 eval '[ "$(on A xclip -o -selection clipboard 2>/dev/null)" = "from the clipboard" ]'
check "send Bob --clipboard" on A "$TESS" send Bob --clipboard
n=$((n + 1))
check "sends the clipboard" wait_for 10 eval '[ "$(tr "\0" "\n" <"$(datagram_file B $n)" 2>/dev/null | head -n 1)" = "from the clipboard" ]'
kill $clip 2>/dev/null || true

check "a friend who can only send to you is refused" eval '! on A "$TESS" send Only --clipboard 2>"$LX_WORK/err"'
check "with the reason" grep -q "can only send to you" "$LX_WORK/err"

printf 'Ωμέγα\n' | on A "$TESS" send Bob -
n=$((n + 1))
check "send Bob - reads standard input" wait_for 10 has_datagram B $n
check "in UTF-8 with its line break as CR LF" \
  [ "$(hex "$(datagram_file B $n)")" = "3F 3F 3F 3F 3F 0D 0A 00 54 53 58 31 01 0C 00 00 00 CE A9 CE BC CE AD CE B3 CE B1 0D 0A" ]

on A "$TESS" quit
wait_for 10 eval '! kill -0 ${LX_PROGRAM_PID[A]} 2>/dev/null'
check "B, which never answered any of A's clips, was named in one notice only" \
  [ "$(grep -c "No receipt from Bob" "$LX_WORK/A.log")" = 1 ]
echo "without a running program" | on A "$TESS" send Bob -
n=$((n + 1))
check "send Bob - works without a running program" wait_for 10 has_datagram B $n
