#!/usr/bin/env bash
# The real program under mixed use for SOAK_MINUTES (3 by default; scripts/soak MINUTES).
#
# A (10.77.0.1) is the computer under test; it is never restarted. B (10.77.0.2) is its
# friend: a Tessaloranth with a shared key, whose friend hotkey sends A what its notepad
# holds (keyed clips, which A takes without looking at the tag). A plain Linux process on
# B sends A numbered clips from the friend's address (short and near the size limit, ANSI
# and Unicode, with and without a NUL) and from a stranger's (10.77.0.3): single clips
# and, every few rounds, a flood. On A a slow application (it reads each paste 100 ms
# after its Ctrl+V, as Unicode) is in the foreground, and the paste hotkey is pressed at
# random moments. B's program is restarted every few minutes.
#
# The time is cut into rounds. After each round's load the senders pause, A's receiver
# empties its socket, the paste hotkey is pressed until the slow application has every
# clip A took, and then A's private bytes, handles and resident memory are read, with
# nothing pending, so that rounds compare like with like (and the program's open files as
# Linux counts them, since Wine counts no handles). At the end: every datagram A's
# socket took (the kernel's InDatagrams) was pasted exactly once, in its sender's order,
# character for character; no process died; and each figure's mean over the last third
# of the rounds is within 5 % of its mean over the first third (the warm-up round, which
# grows the heap to its working size, is not counted).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
numbered="$e2e_source_dir/tests/e2e/numbered.pl"
minutes=${SOAK_MINUTES:-3}
# Short runs restart B every minute, long ones every three; rounds follow suit.
if [ "$minutes" -le 5 ]; then round_seconds=30 restart_rounds=2; else round_seconds=60 restart_rounds=3; fi
rounds=$((minutes * 60 / round_seconds))
[ "$rounds" -ge 3 ] || { echo "SOAK_MINUTES must give at least three rounds of $round_seconds s"; exit 2; }

e2e_two_computers
ns_a=$E2E_NS_A ns_b=$E2E_NS_B
veth_b=$(ip -n "$ns_b" -o link show type veth | sed -n 's/^[0-9]*: \([^@:]*\).*/\1/p')
ip -n "$ns_b" addr add 10.77.0.3/24 dev "$veth_b"
e2e_ini A <<'INI'
[Global]
HotkeyPaste=CTRL+SHIFT+INS
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
e2e_ini B <<'INI'
[Global]
SharedKey=a soak of many rounds
; tagged, not encrypted: A, without the key, takes the text as it is
Encrypt=No
[Friends]
ay=10.77.0.1,CTRL+ALT+F5
INI
e2e_start A
e2e_start B
e2e_notepad B
check "A has bound UDP port 17891" port_held A 17891
check "B has bound UDP port 17891" port_held B 17891
pid_a=${E2E_APP[A]}
pasted="$E2E_WORK/pasted"
e2e_bg A "$pasted" wine "$TESS_DRIVER" slow-target 100 unicode
target=$E2E_PID
check "a slow application runs on A" output_has "$pasted" "slow target ready" 15
check "it is in the foreground" e2e_drv A foreground SlowTarget
taken_before=$(e2e_udp_counter "$ns_a" InDatagrams)

declare -A next=([friend]=1 [stranger]=1 [flood]=1 [hotkey]=1)
# send TAG FROM RATE COUNT: the next COUNT mixed clips of TAG, in the background; the
# numbering goes on from them.
send() {
  ip netns exec "$ns_b" perl "$numbered" mixed-send 10.77.0.1 17891 "$3" "$2" "$1" "${next[$1]}" "$4" \
    >/dev/null &
  senders+=($!)
  E2E_BACKGROUND+=($!)
  next[$1]=$((next[$1] + $4))
}
pasted_count() { grep -c '^pasted ' "$pasted" || true; }
pasted_at_least() { [ "$(pasted_count)" -ge "$1" ]; }
taken() { echo $(($(e2e_udp_counter "$ns_a" InDatagrams) - taken_before)); }

# One round's load for SECONDS (with a flood when FLOOD is 1): the numbered senders in the
# background; meanwhile, at random moments, B's user sends a clip with the friend hotkey
# and A's user presses the paste hotkey once or a few times.
load() {
  local seconds=$1 flood=$2 end=$(($(date +%s) + $1)) text
  senders=()
  send friend 10.77.0.2 1 "$seconds"
  send stranger 10.77.0.3 0.3 $((seconds * 3 / 10))
  [ "$flood" = 0 ] || send flood 10.77.0.3 0 40
  while [ "$(date +%s)" -lt "$end" ]; do
    if ((RANDOM % 3 == 0)); then
      text=$(perl "$numbered" mixed-text hotkey "${next[hotkey]}")
      copy_and_send B CTRL+ALT+F5 "$text" >/dev/null || { echo "B could not send \"$text\""; return 1; }
      next[hotkey]=$((next[hotkey] + 1))
    else
      e2e_drv A keys CTRL+SHIFT+INS $((1 + RANDOM % 3)) $((50 + RANDOM % 400)) >/dev/null
    fi
    sleep "0.$((RANDOM % 10))"
  done
  wait "${senders[@]}"
}

# Presses A's paste hotkey until the slow application has read every clip A's socket
# took (bounded: two minutes, more than a flood's worth at the slow pace).
drain() {
  udp_drained "$ns_a" 17891 30 >/dev/null || return 1
  local want deadline=$(($(date +%s) + 120))
  want=$(taken)
  while [ "$(pasted_count)" -lt "$want" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "$(pasted_count) of $want clips pasted"; return 1; }
    e2e_drv A foreground SlowTarget >/dev/null
    e2e_drv A keys CTRL+SHIFT+INS 5 150 >/dev/null
    e2e_soon 5 pasted_at_least "$want" || true
  done
  # A clip pasted twice would show as one more line a moment later.
  sleep 1
  echo "$(pasted_count) clips pasted of $want taken"
  [ "$(pasted_count)" -eq "$want" ]
}

figures="$E2E_WORK/figures"
# One line of figures of A's program, with nothing pending.
measure_a() {
  local windows rss fds
  windows=$(e2e_drv A process-figures Tessaloranth) || { echo "$windows"; return 1; }
  rss=$(e2e_rss_kb "$pid_a")
  # The Unix side's open files (sockets, the server's pipes): what leaked handles hold
  # where the system counts no handles.
  fds=$(find /proc/"$pid_a"/fd -mindepth 1 | wc -l)
  echo "$1 rss_kb $rss fds $fds $windows" >>"$figures"
  echo "round $1: resident $rss kB, $fds open files, $windows"
}

restart_b() {
  e2e_drv B close Tessaloranth >/dev/null
  exit_code_is 0 "${E2E_APP[B]}" 15 || return 1
  e2e_start B
  port_held B 17891
}

e2e_say "     $minutes minutes: a warm-up round, then $rounds rounds of $round_seconds s; B restarted every $restart_rounds rounds"
soak_start=$(date +%s)
check "warm-up: a round of every kind of load" load 15 1
check "warm-up: every clip A took is pasted" drain
restarts=0
for ((r = 1; r <= rounds; ++r)); do
  flood=$((r % 3 == 0))
  check "round $r: $round_seconds s of friends' and strangers' clips$([ $flood = 0 ] || echo ', a flood'), pastes and hotkeys" \
    load "$round_seconds" "$flood"
  check "round $r: every clip A took is pasted" drain
  check "round $r: A, its slow application and B still run" \
    eval 'e2e_running A && kill -0 "$target" && e2e_running B'
  check "round $r: A's figures with nothing pending" measure_a "$r"
  if ((r % restart_rounds == 0 && r < rounds)); then
    check "round $r: B's program is closed (exit code 0) and started again" restart_b
    restarts=$((restarts + 1))
  fi
done

total=$(taken)
grep '^pasted ' "$pasted" >"$E2E_WORK/pasted-clips" || true
check "all $total clips A's socket took were pasted exactly once, in order, character for character" \
  perl "$numbered" mixed-check "$E2E_WORK/pasted-clips" "$total"
summary=$(tail -n 1 "$E2E_WORK/check.out")

# Each figure's mean over the first and the last third of the rounds; a change of more
# than 5 % fails.
compare_thirds() {
  awk -v rounds="$rounds" '
    { for (i = 2; i < NF; i += 2) { name[i] = $i; v = $(i + 1)
        if ($1 <= rounds / 3) { first[i] += v; nf[i]++ } else if ($1 > rounds - rounds / 3) { last[i] += v; nl[i]++ } } }
    END { bad = 0
      for (i in name) { a = first[i] / nf[i]; b = last[i] / nl[i]; change = a ? 100 * (b - a) / a : (b ? 100 : 0)
        printf "%s: first third %.0f, last third %.0f (%+.1f %%)\n", name[i], a, b, change
        if (change > 5 || change < -5) bad = 1 }
      exit bad }' "$figures"
}
check "resident memory, private bytes, handles, GDI and USER objects and open files: the last third within 5 % of the first" \
  compare_thirds
thirds=$(cat "$E2E_WORK/check.out")
check "A's program ends with exit code 0 when closed" \
  eval 'e2e_drv A close Tessaloranth && exit_code_is 0 "${E2E_APP[A]}" 15'

echo "== soak summary: $minutes minutes of load ($rounds rounds of $round_seconds s and a warm-up) in $(($(date +%s) - soak_start)) s"
echo "   $summary"
echo "   sent: $((next[friend] - 1)) friend, $((next[stranger] - 1)) stranger, $((next[flood] - 1)) flood, $((next[hotkey] - 1)) hotkey clips; the socket kept $total"
echo "   B restarted $restarts times; no process died"
sed 's/^/   /' <<<"$thirds"
echo "   load average: $(cut -d' ' -f1-3 /proc/loadavg)"
