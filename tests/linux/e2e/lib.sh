# Harness of the Linux program's end-to-end tests: computers made of a virtual X display
# (with trayer as the tray host), their own HOME and XDG_RUNTIME_DIR and a network
# namespace, joined by a veth pair. Everything started here is ended by the EXIT trap,
# by its pid, also when a check fails.
#
# Source it from a bash script with set -euo pipefail; TESS_LINUX_BIN names the build
# folder of tessaloranth and TESS_LINUX_TOOLS the folder of udp_peer and text_window.

: "${TESS_LINUX_BIN:?TESS_LINUX_BIN must name the folder of tessaloranth}"
: "${TESS_LINUX_TOOLS:?TESS_LINUX_TOOLS must name the folder of the test tools}"
TESS=${TESS:-$TESS_LINUX_BIN/tessaloranth}
export LC_ALL=C.UTF-8
LX_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tess-linux.XXXXXX")
LX_PIDS=()
LX_NAMESPACES=()
LX_LINKS=()
declare -A LX_NS=() LX_DISPLAY=() LX_HOME=()

lx_cleanup() {
  local rc=$?
  lx_release "$rc"
  exit "$rc"
}
# lx_release STATUS: ends what was started here; shows the logs when STATUS is a failure.
lx_release() {
  local rc=$1 pid i
  set +e
  # Newest first: the programs before the displays they draw on.
  for ((i = ${#LX_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${LX_PIDS[i]}
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for i in "${LX_LINKS[@]}"; do ip link del "$i" >/dev/null 2>&1; done
  for i in "${LX_NAMESPACES[@]}"; do ip netns del "$i" >/dev/null 2>&1; done
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ]; then
    for i in "$LX_WORK"/*.log; do [ -f "$i" ] && { echo "--- $i"; tail -n 20 "$i"; }; done
  fi
  rm -rf "$LX_WORK"
}
trap lx_cleanup EXIT
trap 'exit 130' INT TERM HUP

lx_say() { echo "[$(date +%T)] $*"; }

# check DESCRIPTION COMMAND...: ends the test with the description when the command fails.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    exit 1
  fi
}

# wait_for SECONDS COMMAND...: true as soon as the command succeeds, false after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

lx_require_root() {
  [ "$(id -u)" -eq 0 ] || { echo "skipped: this test needs root (network namespaces)"; exit 77; }
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xclip >/dev/null ||
    { echo "skipped: Xvfb, xdotool or xclip missing (scripts/install-deps)"; exit 77; }
}

# lx_background COMMAND...: starts the command, remembering its pid for the cleanup.
lx_background() {
  "$@" &
  LX_PIDS+=($!)
}

# lx_computer NAME ADDRESS: a namespace with ADDRESS (10.78.N.x/24), a display with a tray,
# and a home of its own. The first computer made is linked to each later one.
lx_computer() {
  local name=$1 address=$2 ns="tesslx$$$1"
  ip netns add "$ns"
  LX_NAMESPACES+=("$ns")
  ip -n "$ns" link set lo up
  LX_NS[$name]=$ns
  if [ ${#LX_NS[@]} -gt 1 ]; then
    local first=${LX_FIRST_NAME} a=tlx${#LX_LINKS[@]}a$$ b=tlx${#LX_LINKS[@]}b$$
    ip link add "$a" type veth peer name "$b"
    LX_LINKS+=("$a")
    ip link set "$a" netns "${LX_NS[$first]}"
    ip link set "$b" netns "$ns"
    ip -n "${LX_NS[$first]}" addr add "$LX_FIRST_ADDRESS/24" dev "$a"
    ip -n "$ns" addr add "$address/24" dev "$b"
    ip -n "${LX_NS[$first]}" link set "$a" up
    ip -n "$ns" link set "$b" up
  else
    LX_FIRST_NAME=$name
    LX_FIRST_ADDRESS=$address
  fi
  # The display: Xvfb picks a free number and writes it, with a line break, to the file.
  # It listens only on the abstract socket, which belongs to the namespace, so that no
  # display of another test on this machine can be mistaken for it.
  local numberFile=$LX_WORK/$name.display
  lx_background ip netns exec "$ns" Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -nolisten unix \
    9>"$numberFile" >"$LX_WORK/$name-xvfb.log" 2>&1
  wait_for 20 grep -q '^[0-9]*$' "$numberFile" || { echo "FAIL no display for $name"; exit 1; }
  local number
  number=$(cat "$numberFile")
  LX_DISPLAY[$name]=:$number
  LX_HOME[$name]=$LX_WORK/$name
  mkdir -p "$LX_WORK/$name/home" "$LX_WORK/$name/run"
  chmod 700 "$LX_WORK/$name/run"
  on_background "$name" trayer --SetDockType false >"$LX_WORK/$name-trayer.log" 2>&1
}

# The command line that runs a command as the user of computer $1, in LX_ON.
on_env() {
  LX_ON=(ip netns exec "${LX_NS[$1]}" env DISPLAY="${LX_DISPLAY[$1]}" HOME="${LX_HOME[$1]}/home"
    XDG_RUNTIME_DIR="${LX_HOME[$1]}/run" XDG_CONFIG_HOME= DBUS_SESSION_BUS_ADDRESS=disabled:)
}
# on NAME COMMAND...: runs the command as the user of that computer.
on() {
  on_env "$1"
  shift
  "${LX_ON[@]}" "$@"
}
# on_background NAME COMMAND...: the same in the background; each program in the chain
# execs the next, so that the pid remembered for the cleanup is the command's own.
on_background() {
  on_env "$1"
  shift
  "${LX_ON[@]}" "$@" &
  LX_PIDS+=($!)
}

# ini_of NAME: where that computer's program reads its ini.
ini_of() { echo "${LX_HOME[$1]}/home/.config/tessaloranth/Tessaloranth.ini"; }

# write_ini NAME TEXT: that computer's ini.
write_ini() {
  mkdir -p "$(dirname "$(ini_of "$1")")"
  printf '%s\n' "$2" >"$(ini_of "$1")"
  chmod 600 "$(ini_of "$1")"
}

program_answers() { on "$1" "$TESS" paste --print 2>&1 | grep -q "no clip is waiting" || [ "${PIPESTATUS[1]}" = 0 ]; }

# start_program NAME: starts tessaloranth there and waits until it answers commands.
start_program() {
  on_background "$1" "$TESS" >"$LX_WORK/$1.log" 2>&1
  LX_PROGRAM_PID[$1]=${LX_PIDS[-1]}
  wait_for 20 program_answers "$1" || { echo "FAIL tessaloranth did not start on $1"; exit 1; }
}
declare -A LX_PROGRAM_PID=()

# log_has NAME TEXT: the program's output (its notifications) holds TEXT.
log_has() { grep -qF -- "$2" "$LX_WORK/$1.log"; }

# listen NAME ADDRESS PORT: a plain UDP listener there; datagrams land in $LX_WORK/NAME-udp/N.
listen() {
  mkdir -p "$LX_WORK/$1-udp"
  on_background "$1" "$TESS_LINUX_TOOLS/udp_peer" listen "$2" "$3" "$LX_WORK/$1-udp"
  wait_for 10 test -f "$LX_WORK/$1-udp/ready"
}
datagram_file() { echo "$LX_WORK/$1-udp/$2"; }
has_datagram() { test -f "$(datagram_file "$1" "$2")"; }

# hex FILE: the file's bytes as upper-case hex pairs separated by blanks.
hex() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//' | tr a-f A-F; }

# text_window NAME [FILE]: the tests' text window there, focused, holding the text of
# FILE (or none); its text lands in $LX_WORK/NAME.text.
text_window() {
  rm -f "$LX_WORK/$1.text"
  on_background "$1" "$TESS_LINUX_TOOLS/text_window" "$LX_WORK/$1.text" ${2:+"$2"}
  window_id "$1" >/dev/null || wait_for 20 window_id "$1" >/dev/null || { echo "FAIL no text window"; exit 1; }
  on "$1" xdotool windowfocus --sync "$(window_id "$1")"
}
window_id() { on "$1" xdotool search --name "^tess-text$" 2>/dev/null | head -n 1 | grep .; }
window_text_is() { [ "$(cat "$LX_WORK/$1.text" 2>/dev/null; echo .)" = "$2." ]; }
