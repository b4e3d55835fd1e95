#!/usr/bin/env bash
# Starting the program: the ini written on first start (mode 0600, a notification says
# where), a second start that exits 0 and does nothing, commands with bad arguments, a
# SharedKey in a file others may read, quit.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
lx_require_root

lx_computer A 10.78.1.1
start_program A
ini=$(ini_of A)
check "the first start wrote the example ini" grep -q '^;Alice=192.168.1.20,CTRL+ALT+F5' "$ini"
check "with mode 0600" [ "$(stat -c %a "$ini")" = 600 ]
check "and a notification says where" log_has A "Tessaloranth.ini was written at $ini"
check "the command socket's folder has mode 0700" [ "$(stat -c %a "${LX_HOME[A]}/run/tessaloranth")" = 700 ]

check "a second start exits 0" on A "$TESS"
check "and the first still answers" program_answers A

status_of() { set +e; on A "$TESS" "$@" >/dev/null 2>"$LX_WORK/err"; echo $?; set -e; }
for args in "frobnicate" "send" "send Nobody --clipboard extra" "paste --now" "quit now" "--config"; do
  # shellcheck disable=SC2086
  check "'$args' exits 2 with a one-line reason" \
    eval '[ "$(status_of '"$args"')" = 2 ] && [ "$(wc -l <"$LX_WORK/err")" = 1 ]'
done
check "send to an unknown name exits 2" [ "$(status_of send Nobody)" = 2 ]
check "send NAME - to an unknown name exits 2" eval '[ "$(echo hi | status_of send Nobody -)" = 2 ]'
check "paste --print with nothing waiting exits 1" [ "$(status_of paste --print)" = 1 ]

check "quit ends the program" on A "$TESS" quit
check "within 10 s" wait_for 10 eval '! kill -0 ${LX_PROGRAM_PID[A]} 2>/dev/null'
check "and a command then says it is not running" eval '[ "$(status_of paste)" = 1 ] && grep -q "not running" "$LX_WORK/err"'

# A key in a file that others may read: a warning at start-up, and the program still runs.
write_ini A $'[Global]\nSharedKey=correct horse battery staple\n[Friends]\nB=10.78.1.2,'
chmod 644 "$ini"
: >"$LX_WORK/A.log"
start_program A
check "a SharedKey readable by others is warned about" log_has A "holds a SharedKey and others may read it"
check "the file is left as the user made it" [ "$(stat -c %a "$ini")" = 644 ]
