#!/usr/bin/env bash
# Three clips sent from A before B pastes any: B's paste hotkey pastes them one per
# press, oldest first; a press with none pending pastes nothing.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

e2e_two_computers
e2e_ini A <<'INI'
[Friends]
bee=10.77.0.2,CTRL+ALT+F5
INI
e2e_ini B <<'INI'
[Friends]
ay=10.77.0.1
INI
for c in A B; do
  e2e_start $c
  e2e_notepad $c
done

for clip in first second third; do
  check "A sends the clip \"$clip\"" copy_and_send A CTRL+ALT+F5 "$clip clip"$'\r\n'
done
all="first clip"$'\r\n'"second clip"$'\r\n'"third clip"$'\r\n'
check "B pastes the three clips in the order they arrived" paste_until B WIN+INS "$all" 20

# A press with nothing pending must paste nothing: after it, the next clip sent is the
# next text to appear, alone.
check "B presses the paste hotkey with nothing pending" e2e_drv B keys WIN+INS
check "A sends a fourth clip" copy_and_send A CTRL+ALT+F5 "fourth clip"
check "the fourth clip is the next text pasted" paste_until B WIN+INS "${all}fourth clip" 20
