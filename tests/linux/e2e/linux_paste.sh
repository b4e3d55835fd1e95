#!/usr/bin/env bash
# Receiving, as two computers: B sends datagrams as docs/wire.md gives them (a plain UDP
# sender, and `tessaloranth send NAME -` on B); A's paste hotkey types them into a text
# window in order, also while the user still holds a modifier; `paste --print` takes
# the oldest; a paste nobody reads puts its clip back first in line; with a shared key,
# only B's sealed clips are taken.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
lx_require_root

port=17998
lx_computer A 10.78.3.1
lx_computer B 10.78.3.2
write_ini A "[Global]
Port=$port
[Friends]
Bea=10.78.3.2,"
start_program A
text_window A

# crafted HEX: B sends these bytes to A.
crafted() {
  printf "$(echo "$1" | sed 's/ /\\x/g; s/^/\\x/')" >"$LX_WORK/datagram"
  on B "$TESS_LINUX_TOOLS/udp_peer" send 10.78.3.1 $port "$LX_WORK/datagram"
}
waiting() { on A "$TESS" --help >/dev/null; grep -c "You received text from Bea" "$LX_WORK/A.log"; }

crafted "63 61 66 E9 0D 0A 00"                                          # "café" CR LF, ANSI only
crafted "3F 80 00 54 53 58 31 01 05 00 00 00 CE 94 E2 82 AC"            # "Δ€"
crafted "3F 3F 00 54 53 58 31 01 06 00 00 00 E4 BD A0 E5 A5 BD"         # "你好"
crafted "3F 3F 00 54 53 58 31 01 04 00 00 00 F0 9F 98 80"               # an emoji
check "four arrivals are announced, naming the sender" wait_for 10 eval '[ "$(waiting)" = 4 ]'

on A xdotool key super+Insert
check "the paste hotkey types the oldest clip, CR LF as LF" wait_for 10 window_text_is A $'café\n'
on A xdotool key super+Insert
check "then the next" wait_for 10 window_text_is A $'café\nΔ€'
# The user still holds Super after pressing the hotkey: the clip is typed as Ctrl+V
# alone, and Super is held again afterwards.
on A xdotool keydown super key Insert
check "held modifiers: the CJK clip is pasted" wait_for 10 window_text_is A $'café\nΔ€你好'
on A xdotool keyup super
on A xdotool key super+Insert
check "and the emoji" wait_for 10 window_text_is A $'café\nΔ€你好😀'

# paste --print in a pipeline.
write_ini B "[Global]
Port=$port
[Friends]
A=10.78.3.1,"
printf 'ligne 1\nligne 2\n' | on B "$TESS" send A -
check "a clip from B arrives" wait_for 10 eval '[ "$(waiting)" = 5 ]'
check "paste --print writes it with LF line breaks" \
  eval '[ "$(on A "$TESS" paste --print | od -An -c | tr -s " \n" " ")" = " l i g n e 1 \n l i g n e 2 \n " ]'
check "and removed it: none waits" eval '! on A "$TESS" paste --print 2>/dev/null'

# A paste that no window reads (the text window is unmapped, so Ctrl+V reaches nobody):
# after the read's wait the clip is first in line again, and a notification says so.
printf 'first' | on B "$TESS" send A -
printf 'second' | on B "$TESS" send A -
check "two more clips arrive" wait_for 10 eval '[ "$(waiting)" = 7 ]'
on A xdotool windowunmap --sync "$(window_id A)"
on A xdotool key super+Insert
check "an unread paste is announced as not pasted" wait_for 10 log_has A "Not pasted: the application did not take the clip in time"
check "and its clip is first in line again" eval '[ "$(on A "$TESS" paste --print)" = first ]'
check "before the next" eval '[ "$(on A "$TESS" paste --print)" = second ]'

# A shared key on both sides: B's sealed clip is taken, a clear one is refused.
on A "$TESS" quit
wait_for 10 eval '! kill -0 ${LX_PROGRAM_PID[A]} 2>/dev/null'
key="SharedKey=correct horse battery staple"
write_ini A "[Global]
Port=$port
$key
[Friends]
Bea=10.78.3.2,"
write_ini B "[Global]
Port=$port
$key
[Friends]
A=10.78.3.1,"
: >"$LX_WORK/A.log"
start_program A
crafted "63 6C 65 61 72 00"  # "clear", no seal: refused
printf 'Σφραγισμένο' | on B "$TESS" send A -
check "a sealed Greek clip from B arrives" wait_for 10 eval '[ "$(waiting)" = 1 ]'
check "and is the only one waiting" eval '[ "$(on A "$TESS" paste --print)" = "Σφραγισμένο" ]'
check "the clear one was refused" eval '! on A "$TESS" paste --print 2>/dev/null'
