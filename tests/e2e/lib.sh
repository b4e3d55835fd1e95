# Shared harness of the end-to-end tests and of scripts/demo: computers made of a Wine
# prefix, a virtual display and (optionally) a network namespace of their own, the
# driver that plays the user on them, and checks that print what they verified.
#
# Source it from a bash script running with set -euo pipefail, with TESS_BIN naming the
# directory that holds Tessaloranth.exe and driver.exe. Everything started through it is
# ended by the EXIT trap it installs, also when a check fails: each prefix's wineserver
# and its processes (wineserver -k), each Xvfb by its pid, each namespace it made.

e2e_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../cmake/wine-env.sh
. "$e2e_source_dir/cmake/wine-env.sh"

: "${TESS_BIN:?TESS_BIN must name the directory of Tessaloranth.exe and driver.exe}"
TESS_EXE="$TESS_BIN/Tessaloranth.exe"
TESS_DRIVER="$TESS_BIN/driver.exe"

# Texts pass between bash (UTF-8) and Wine (its ANSI code page 1252 under this locale).
export LC_ALL=C.UTF-8
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tess-e2e.XXXXXX")
declare -A E2E_PREFIX=() E2E_DISPLAY=() E2E_NS=() E2E_APP=() E2E_NOTEPAD=() E2E_RUN=() E2E_LC=()
E2E_XVFB_PIDS=()
E2E_NAMESPACES=()
E2E_LINKS=()
E2E_BACKGROUND=()
E2E_STEP_START=$EPOCHREALTIME

e2e_cleanup() {
  local rc=$?
  set +e
  local c pid
  for pid in "${E2E_BACKGROUND[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for c in "${!E2E_PREFIX[@]}"; do
    WINEPREFIX="${E2E_PREFIX[$c]}" wineserver -k >/dev/null 2>&1
  done
  # Reap the Wine processes this shell started (they are gone or going after -k).
  for c in "${!E2E_APP[@]}"; do wait "${E2E_APP[$c]}" 2>/dev/null; done
  for c in "${!E2E_NOTEPAD[@]}"; do wait "${E2E_NOTEPAD[$c]}" 2>/dev/null; done
  for pid in "${E2E_XVFB_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  local link ns
  for link in "${E2E_LINKS[@]}"; do ip link del "$link" >/dev/null 2>&1; done
  for ns in "${E2E_NAMESPACES[@]}"; do ip netns del "$ns" >/dev/null 2>&1; done
  [ "${E2E_KEEP:-0}" = 1 ] && echo "kept $E2E_WORK" >&2 || rm -rf "$E2E_WORK"
  exit "$rc"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM HUP

# ---------------------------------------------------------------------------------------
# Reporting

e2e_elapsed() { awk -v now="$EPOCHREALTIME" -v start="$E2E_STEP_START" 'BEGIN { printf "%5.1fs", now - start }'; }
e2e_say() { echo "[$(e2e_elapsed)] $*"; }

# check DESCRIPTION COMMAND...: runs the command; prints "ok" and the description when it
# succeeds, otherwise "FAIL", the description and the command's output, and ends the test.
check() {
  local what=$1 out="$E2E_WORK/check.out"
  shift
  # Output goes to a file, not a pipe: Wine's helper processes may inherit the descriptor
  # and hold a pipe open long after the command has ended.
  if "$@" >"$out" 2>&1; then
    e2e_say "ok   $what"
  else
    e2e_say "FAIL $what"
    sed 's/^/       | /' "$out"
    e2e_save_screens
    e2e_show_sockets
    exit 1
  fi
}

# On a failure, each namespace's UDP counters and sockets: whether a datagram left one
# computer, reached the other, or waits unread in a socket.
e2e_show_sockets() {
  local c ns
  for c in "${!E2E_NS[@]}"; do
    ns=${E2E_NS[$c]}
    [ -n "$ns" ] || continue
    echo "       UDP of $c: $(ip netns exec "$ns" awk '/^Udp:/ { if (n++) print "in", $2, "out", $5, "errors", $4, $6 }' /proc/net/snmp)"
    ip netns exec "$ns" ss -uan | sed 1d | sed 's/^/         /'
  done
}

# On a failure, the screens of all computers go to E2E_ARTIFACTS (when it is set), as
# evidence of what the user would have seen.
e2e_save_screens() {
  [ -n "${E2E_ARTIFACTS:-}" ] || return 0
  mkdir -p "$E2E_ARTIFACTS"
  local c file
  for c in "${!E2E_DISPLAY[@]}"; do
    file="$E2E_ARTIFACTS/$(basename "$0" .sh)-$c.png"
    import -window root -display "${E2E_DISPLAY[$c]}" "$file" 2>/dev/null && echo "       screen of $c: $file"
  done
}

# ---------------------------------------------------------------------------------------
# Network namespaces (root only)

# Without root there are no namespaces: the test reports itself skipped (exit code 77,
# which ctest shows as "Skipped", never as passed).
e2e_require_root() {
  [ "$(id -u)" -eq 0 ] || { echo "skipped: this test needs root (network namespaces)"; exit 77; }
}

# e2e_netns NAME: a namespace with its loopback up; deleted at exit.
e2e_netns() {
  ip netns add "$1"
  E2E_NAMESPACES+=("$1")
  ip -n "$1" link set lo up
}

# e2e_netns_link NS1 ADDR1 NS2 ADDR2: a veth pair between two namespaces, ADDRs in CIDR.
e2e_netns_link() {
  local a=tess${#E2E_LINKS[@]}a$$ b=tess${#E2E_LINKS[@]}b$$
  ip link add "$a" type veth peer name "$b"
  E2E_LINKS+=("$a")
  ip link set "$a" netns "$1"
  ip link set "$b" netns "$3"
  ip -n "$1" addr add "$2" dev "$a"
  ip -n "$3" addr add "$4" dev "$b"
  ip -n "$1" link set "$a" up
  ip -n "$3" link set "$b" up
}

# ---------------------------------------------------------------------------------------
# Computers

# e2e_computer NAME [NAMESPACE] [XVFB ARGS...]: a prefix copied from the template, a
# display of its own and a working directory (where Tessaloranth.ini goes); the prefix's
# wineserver is started inside the namespace, since the wineserver owns the sockets.
# With E2E_LOCALE set (ru_RU.UTF-8, say) every program of the computer runs under that
# locale, from which Wine takes the ANSI code page (1251 for Russian).
e2e_computer() {
  local name=$1 ns=${2:-}
  shift $(($# > 1 ? 2 : 1))
  local dir="$E2E_WORK/$name"
  mkdir -p "$dir/run"
  E2E_LC[$name]=${E2E_LOCALE:-}
  [ -z "${E2E_LOCALE:-}" ] || e2e_locale "$E2E_LOCALE"
  tess_wine_template
  cp -a "$TESS_WINE_TEMPLATE" "$dir/prefix"
  [ -n "${E2E_DESKTOP:-}" ] && e2e_virtual_desktop "$dir/prefix" "$E2E_DESKTOP"
  [ -n "${E2E_LOG_PIXELS:-}" ] && e2e_log_pixels "$dir/prefix" "$E2E_LOG_PIXELS"
  local saved_display=${DISPLAY:-}
  tess_start_xvfb "$dir" "$@"
  E2E_XVFB_PIDS+=("$xvfb_pid")
  E2E_DISPLAY[$name]=$DISPLAY
  if [ -n "$saved_display" ]; then export DISPLAY=$saved_display; else unset DISPLAY; fi
  E2E_PREFIX[$name]="$dir/prefix"
  E2E_RUN[$name]="$dir/run"
  E2E_NS[$name]=$ns
  e2e_on "$name" wineserver -p >"$dir/wineserver.log" 2>&1
  # Starts the prefix's services and desktop process now, with output to a file of their
  # own; a program started later would otherwise hand them its stdout.
  e2e_drv "$name" wait-gone NoSuchWindowClass 0 >"$dir/boot.log" 2>&1
}

# e2e_locale LANGUAGE.UTF-8: makes sure the C library knows that locale, and sets
# E2E_LOCPATH to where it is when it is not installed on the system. Wine derives the code
# page from the locale's name even when the locale is missing, but then reads the command
# line and file names as ASCII and turns every other character into "?"; so a missing
# locale is compiled once (from the locales package's sources) into the Wine cache.
e2e_locale() {
  local want=$1
  E2E_LOCPATH=
  locale -a 2>/dev/null | grep -qix -- "${want%%.*}.utf8" && return 0
  E2E_LOCPATH="$TESS_WINE_CACHE/locales"
  mkdir -p "$E2E_LOCPATH"
  (
    flock 9
    [ -d "$E2E_LOCPATH/$want" ] && exit 0
    rm -rf "$E2E_LOCPATH/$want.tmp"
    localedef -i "${want%%.*}" -f UTF-8 "$E2E_LOCPATH/$want.tmp" >/dev/null 2>&1 ||
      { echo "localedef could not make $want (is Debian's locales package installed?)" >&2; exit 1; }
    mv "$E2E_LOCPATH/$want.tmp" "$E2E_LOCPATH/$want"
  ) 9>"$E2E_LOCPATH/.lock"
}

# e2e_virtual_desktop PREFIX WxH: every program of the prefix runs inside one virtual
# desktop window with Wine's taskbar, whose tray shows the icon and its balloons where a
# user would look for them. Written into the registry file before the wineserver reads it.
e2e_virtual_desktop() {
  printf '\n[Software\\\\Wine\\\\Explorer] 1700000000\n"Desktop"="Default"\n' >>"$1/user.reg"
  printf '\n[Software\\\\Wine\\\\Explorer\\\\Desktops] 1700000000\n"Default"="%s"\n' "$2" >>"$1/user.reg"
}

# e2e_log_pixels PREFIX DPI: the display's scale for every program of the prefix (96 is
# 100 percent, 192 is 200), the user's LogPixels value, read as each program starts.
e2e_log_pixels() {
  printf '\n[Control Panel\\\\Desktop] 1700000000\n"LogPixels"=dword:%08x\n' "$2" >>"$1/user.reg"
}

# e2e_on NAME COMMAND...: runs a command as a program of that computer, in its working
# directory E2E_RUN[NAME].
e2e_on() {
  local name=$1
  shift
  e2e_netns_prefix "$name"
  "${E2E_NETNS_EXEC[@]}" env -C "${E2E_RUN[$name]}" WINEPREFIX="${E2E_PREFIX[$name]}" \
    DISPLAY="${E2E_DISPLAY[$name]}" "${E2E_LOCALE_ENV[@]}" "$@"
}

# e2e_bg NAME LOG COMMAND...: starts a program of that computer in the background, its
# output appended to LOG, and sets E2E_PID to the program's own pid (ip, env and wine
# each exec the next, so the pid stays the program's).
e2e_bg() {
  local name=$1 log=$2
  shift 2
  e2e_netns_prefix "$name"
  "${E2E_NETNS_EXEC[@]}" env -C "${E2E_RUN[$name]}" WINEPREFIX="${E2E_PREFIX[$name]}" \
    DISPLAY="${E2E_DISPLAY[$name]}" "${E2E_LOCALE_ENV[@]}" "$@" >>"$log" 2>&1 &
  E2E_PID=$!
}

# Sets E2E_NETNS_EXEC, the command that runs a program inside NAME's namespace, and
# E2E_LOCALE_ENV, the locale variables of NAME's programs (none: the harness's C.UTF-8).
e2e_netns_prefix() {
  E2E_NETNS_EXEC=()
  [ -z "${E2E_NS[$1]}" ] || E2E_NETNS_EXEC=(ip netns exec "${E2E_NS[$1]}")
  E2E_LOCALE_ENV=()
  [ -z "${E2E_LC[$1]:-}" ] || E2E_LOCALE_ENV=(LC_ALL="${E2E_LC[$1]}")
  [ -z "${E2E_LC[$1]:-}" ] || [ -z "${E2E_LOCPATH:-}" ] || E2E_LOCALE_ENV+=(LOCPATH="$E2E_LOCPATH")
}

# e2e_drv NAME ARGS...: the driver on that computer.
e2e_drv() {
  local name=$1
  shift
  e2e_on "$name" wine "$TESS_DRIVER" "$@"
}

# e2e_ini NAME < text: that computer's Tessaloranth.ini.
e2e_ini() { cat >"${E2E_RUN[$1]}/Tessaloranth.ini"; }

# e2e_start NAME [EXE]: starts Tessaloranth.exe (or EXE) there in the background; its
# pid is E2E_APP[NAME]. Waits (bounded) for its window.
e2e_start() {
  local name=$1 exe=${2:-$TESS_EXE}
  e2e_bg "$name" "$E2E_WORK/$name/app.log" wine "$exe"
  E2E_APP[$name]=$E2E_PID
  e2e_drv "$name" wait-window Tessaloranth 20000 >/dev/null
}

# e2e_notepad NAME: starts Wine's notepad there, the application the user copies from and
# pastes into, and waits (bounded) for its window.
e2e_notepad() {
  local name=$1
  e2e_bg "$name" "$E2E_WORK/$name/notepad.log" wine notepad
  E2E_NOTEPAD[$name]=$E2E_PID
  e2e_drv "$name" wait-window Notepad 20000 >/dev/null
}

# e2e_configured_computer NAME NAMESPACE [started|notepad|stopped] < INI: the computer of
# most tests: NAME in a network namespace of its own (made here unless the test made it
# already, say to link it to another), its Tessaloranth.ini read from stdin, and the
# program started (the default), started with notepad beside it, or not yet started.
e2e_configured_computer() {
  local name=$1 ns=$2 state=${3:-started}
  e2e_require_root
  [[ " ${E2E_NAMESPACES[*]} " == *" $ns "* ]] || e2e_netns "$ns"
  e2e_computer "$name" "$ns"
  e2e_ini "$name"
  [ "$state" = stopped ] || e2e_start "$name"
  [ "$state" != notepad ] || e2e_notepad "$name"
}

# e2e_two_computers: computer A at 10.77.0.1 and computer B at 10.77.0.2, each in a
# namespace of its own joined by a veth pair, each with its own prefix and display.
e2e_two_computers() {
  e2e_require_root
  E2E_NS_A=tess-a-$$
  E2E_NS_B=tess-b-$$
  e2e_netns "$E2E_NS_A"
  e2e_netns "$E2E_NS_B"
  e2e_netns_link "$E2E_NS_A" 10.77.0.1/24 "$E2E_NS_B" 10.77.0.2/24
  e2e_computer A "$E2E_NS_A"
  e2e_computer B "$E2E_NS_B"
}

# e2e_wait_exit PID SECONDS: waits for a process of this shell to end, at most SECONDS,
# and sets E2E_RC to its exit code. Fails when it is still running.
e2e_wait_exit() {
  local pid=$1 deadline=$(($(date +%s) + $2))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "process $pid still running after $2 s"; return 1; }
    sleep 0.05
  done
  E2E_RC=0
  wait "$pid" || E2E_RC=$?
}

# exit_code_is CODE PID SECONDS: the process ends within SECONDS with that exit code.
exit_code_is() {
  e2e_wait_exit "$2" "$3" || return 1
  echo "exit code $E2E_RC"
  [ "$E2E_RC" = "$1" ]
}

# e2e_running NAME: the program started by e2e_start is still alive.
e2e_running() { kill -0 "${E2E_APP[$1]}" 2>/dev/null; }

# e2e_background COMMAND...: a plain Linux process in the background (a sender, say); its
# pid is E2E_BG_PID. It is ended at exit, or earlier by e2e_stop_background.
e2e_background() {
  "$@" &
  E2E_BG_PID=$!
  E2E_BACKGROUND+=("$E2E_BG_PID")
}
e2e_stop_background() {
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null || true
}

# e2e_rss_kb PID: resident memory of a process, in kB.
e2e_rss_kb() { sed -n 's/^VmRSS:[^0-9]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }

# e2e_udp_stats NAMESPACE PORT: "QUEUED DROPS" of the UDP socket bound to PORT there:
# the bytes waiting to be read and the datagrams the kernel dropped for want of room.
e2e_udp_stats() {
  local hex
  hex=$(printf '%04X' "$2")
  ip netns exec "$1" cat /proc/net/udp | awk -v port=":$hex" \
    '$2 ~ port "$" { split($5, q, ":"); print q[2], $NF; found = 1 } END { exit !found }' |
    { read -r queued drops && echo "$((16#$queued)) $drops"; }
}

# e2e_udp_counter NAMESPACE NAME: a counter of the namespace's UDP sockets from the kernel,
# such as InDatagrams (datagrams handed to a reader) or RcvbufErrors (dropped for want of
# room in a socket's buffer).
e2e_udp_counter() {
  ip netns exec "$1" awk -v name="$2" '/^Udp:/ {
      if (!n) { n = split($0, names); next }
      for (i = 2; i <= n; ++i) if (names[i] == name) print $i
      exit
    }' /proc/net/snmp
}

# e2e_rcvbuf NAMESPACE PORT: the receive buffer the kernel gives the UDP socket bound to
# PORT, in bytes (ss's "rb").
e2e_rcvbuf() {
  ip netns exec "$1" ss -uamn "sport = :$2" | grep -o 'rb[0-9]*' | head -n 1 | tr -d rb
}

# udp_drained NAMESPACE PORT SECONDS: waits until nothing waits to be read on that port.
udp_drained() {
  local deadline=$(($(date +%s) + $3)) stats
  while :; do
    stats=$(e2e_udp_stats "$1" "$2") || { echo "no socket on port $2"; return 1; }
    [ "${stats%% *}" = 0 ] && { echo "port $2 drained (queued, dropped: $stats)"; return 0; }
    [ "$(date +%s)" -lt "$deadline" ] || { echo "still queued after $3 s: $stats"; return 1; }
    sleep 0.1
  done
}

# output_has FILE TEXT SECONDS: waits until a background command's output holds TEXT.
output_has() {
  local deadline=$(($(date +%s) + $3))
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "no \"$2\" in $1:"; cat "$1"; return 1; }
    sleep 0.05
  done
  grep -F -- "$2" "$1"
}

# ---------------------------------------------------------------------------------------
# Observations, each usable with check

# e2e_expect_failure TEXT COMMAND...: the command fails and its output contains TEXT.
e2e_expect_failure() {
  local text=$1 out="$E2E_WORK/expect.out"
  shift
  if "$@" >"$out" 2>&1; then
    cat "$out"
    return 1
  fi
  cat "$out"
  grep -qF -- "$text" "$out"
}

# e2e_soon SECONDS COMMAND...: runs the command until it succeeds, for at most SECONDS.
# The window that e2e_start waits for exists before the ini file is read, so what the
# program takes at start-up (hotkeys, its port) is held a moment later.
e2e_soon() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# hotkey_held NAME CHORD: somebody else holds the chord (the registration fails with 1409);
# waits up to 10 s for it.
hotkey_held() {
  e2e_soon 10 e2e_expect_failure "error 1409" e2e_drv "$1" hotkey-free "$2"
}
hotkey_free() { e2e_drv "$1" hotkey-free "$2"; }

# port_held NAME PORT: UDP PORT is bound on that computer (binding fails with 10048);
# waits up to 30 s for it: a program with a shared key derives its key (200,000 PBKDF2
# rounds) before it binds, which takes several seconds under Wine on a loaded machine.
port_held() {
  e2e_soon 30 e2e_expect_failure "error 10048" e2e_drv "$1" port-free "$2"
}
port_free() { e2e_drv "$1" port-free "$2"; }

# tray_shown NAME yes|no: whether Wine's system tray shows an icon, seen from the X side:
# its window is mapped only while at least one icon is in it. Waits up to 10 s.
tray_shown() {
  local want=$1 name=$2 state i
  for i in $(seq 200); do
    state=$(xwininfo -display "${E2E_DISPLAY[$name]}" -name "Wine System Tray" 2>/dev/null |
      sed -n 's/.*Map State: //p')
    if [ "$want" = yes ] && [ "$state" = IsViewable ]; then echo "tray shown"; return 0; fi
    if [ "$want" = no ] && [ "$state" != IsViewable ]; then echo "tray empty"; return 0; fi
    sleep 0.05
  done
  echo "tray map state: ${state:-no tray window}"
  return 1
}

# ---------------------------------------------------------------------------------------
# The road of a clip

# copy_and_send NAME CHORD TEXT: the user on NAME selects TEXT in notepad and presses a
# friend's hotkey; returns once the program's copy has put TEXT on that clipboard (the
# datagram goes out right after, from the same handler).
copy_and_send() {
  local name=$1 chord=$2 text=$3
  e2e_drv "$name" notepad-set "$text" &&
    e2e_drv "$name" foreground Notepad &&
    e2e_drv "$name" keys "$chord" &&
    e2e_drv "$name" wait-clipboard "$text" 10000
}

# paste_until NAME CHORD TEXT SECONDS: the user on NAME presses the paste hotkey into
# notepad until notepad holds TEXT. A press with nothing pending does nothing, so the
# presses also wait for the clips to arrive; the whole wait is bounded.
paste_until() {
  local name=$1 chord=$2 text=$3 deadline=$(($(date +%s) + $4))
  e2e_drv "$name" foreground Notepad || return 1
  while :; do
    e2e_drv "$name" keys "$chord" >/dev/null || return 1
    e2e_drv "$name" wait-notepad "$text" 1000 && return 0
    [ "$(date +%s)" -lt "$deadline" ] || return 1
  done
}

# pasted_clips NAME FRIENDS FILE COUNT: "Paste from Network" on NAME until COUNT clips
# have come (a datagram read off the socket is queued a moment later), then once more;
# FILE gets the clips, one a line. Bounded to 10 s.
pasted_clips() {
  local deadline=$(($(date +%s) + 10)) more=1
  : >"$3"
  while :; do
    e2e_drv "$1" paste-all "$2" >"$3.out" || { cat "$3.out"; return 1; }
    head -n -1 "$3.out" >>"$3"
    if [ "$(wc -l <"$3")" -ge "$4" ]; then
      [ "$more" = 0 ] && break
      more=0
    fi
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.1
  done
  echo "$(wc -l <"$3") clips pasted"
}
# only_clip_is NAME FRIENDS TEXT: the only clip queued on NAME is TEXT.
only_clip_is() {
  pasted_clips "$1" "$2" "$E2E_WORK/pasted" 1 && cat "$E2E_WORK/pasted" && diff <(printf '%s\n' "$3") "$E2E_WORK/pasted"
}
# no_clip_on NAME FRIENDS: nothing is queued on NAME.
no_clip_on() {
  pasted_clips "$1" "$2" "$E2E_WORK/pasted" 0 && [ ! -s "$E2E_WORK/pasted" ]
}
