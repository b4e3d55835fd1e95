#!/usr/bin/env bash
# The setup program as an administrator deploys it and as a user lives with it, on one
# computer with a fresh Wine prefix, in a network namespace of its own:
# - scripts/release builds the setup; a silent install puts the program, README.txt and
#   the example ini into the user's programs folder, the three shortcuts (read back
#   through the shell's link object) and the user's uninstall entry;
# - the log-on shortcut, started as the shell starts it, runs the program with the
#   installed ini (its friend's hotkey is held);
# - a second install while the program runs keeps the user's edited ini, closes the
#   running copy and starts the new one; an update leaves a removed log-on shortcut away;
# - a silent uninstall closes the program and removes everything but the ini, and
#   nothing of the program or of the uninstaller keeps running.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_require_root

ns=tess-setup-$$
e2e_netns "$ns"
e2e_computer A "$ns"
prefix=${E2E_PREFIX[A]}

check "scripts/release builds the setup" "$e2e_source_dir/scripts/release" --pack "$TESS_EXE" "$E2E_WORK/dist"
version=$("$e2e_source_dir/scripts/release" --version)
setup=$(grep -- '-setup\.exe$' "$E2E_WORK/check.out")
check "it is named after version $version" test "$(basename "$setup")" = "Tessaloranth-$version-setup.exe"
e2e_say "     the setup: $(stat -c %s "$setup") bytes"

# The user's folders as this prefix's Windows names them, in Windows and in Linux form.
folders=$(e2e_on A wine cmd /c 'echo %LOCALAPPDATA%^|%APPDATA%' 2>/dev/null | tr -d '\r')
win_dir="${folders%%|*}\\Programs\\Tessaloranth"
menu="${folders##*|}\\Microsoft\\Windows\\Start Menu\\Programs"
unix_path() { WINEPREFIX=$prefix winepath -u "$1" 2>/dev/null; }
dir=$(unix_path "$win_dir")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaloranth'

# The Windows programs running in this prefix, one command line a line.
prefix_programs() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" &&
      tr '\0' ' ' <"$p/cmdline" 2>/dev/null && echo
  done
  return 0
}
# none_running PATTERN SECONDS: waits until no program of the prefix matches PATTERN.
none_running() {
  local deadline=$(($(date +%s) + $2))
  while prefix_programs | grep -iE -- "$1"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
  echo "nothing matches $1"
}
# link_is NAME TARGET ARGUMENTS: the shortcut's target, arguments and working folder.
link_is() {
  e2e_drv A link "$1" | tr -d '\r' | tee /dev/stderr |
    diff - <(printf 'target %s\narguments %s\nstart in %s\n' "$2" "$3" "$win_dir")
}
value_is() {
  e2e_on A wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | tee /dev/stderr |
    grep -qE "^ +$1 +REG_[A-Z]+ +$2\$"
}
run_setup() {
  local started=$EPOCHREALTIME
  e2e_bg A "$E2E_WORK/A/setup.log" wine "$setup" /S
  exit_code_is 0 "$E2E_PID" 60 || return 1
  awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f s\n", b - a }'
}

check "UDP port 17891 and CTRL+ALT+F5 are free before the installation" \
  eval "port_free A 17891 && hotkey_free A CTRL+ALT+F5"
check "a silent install (/S) ends with exit code 0" run_setup
e2e_say "     installed in $(tail -n 1 "$E2E_WORK/check.out")"
check "it installs into the user's programs folder: the executable, README.txt, the ini, the uninstaller" \
  eval "cd '$dir' && find . -type f | sort | tee /dev/stderr |
    diff - <(printf './%s\n' README.txt Tessaloranth.exe Tessaloranth.ini Uninstall.exe)"
check "the executable is the one built" cmp "$dir/Tessaloranth.exe" "$TESS_EXE"
check "the ini is the example, README.txt the user part of the README (Windows line endings)" \
  eval "grep -q '^Alice=.*CTRL+ALT+F5' '$dir/Tessaloranth.ini' && grep -q '^## For Windows users' '$dir/README.txt' &&
    ! grep -q 'For developers' '$dir/README.txt' && ! grep -qv \$'\\r\$' '$dir/README.txt'"
check "Start menu: Tessaloranth starts the executable in the installation folder" \
  link_is "$menu\\Tessaloranth\\Tessaloranth.lnk" "$win_dir\\Tessaloranth.exe" ""
check "Start menu: Edit friends opens the ini in notepad" \
  link_is "$menu\\Tessaloranth\\Edit friends (Tessaloranth.ini).lnk" 'C:\windows\system32\notepad.exe' \
  "\"$win_dir\\Tessaloranth.ini\""
check "Startup folder: Tessaloranth starts the executable in the installation folder" \
  link_is "$menu\\StartUp\\Tessaloranth.lnk" "$win_dir\\Tessaloranth.exe" ""
check "the uninstall entry names the program, version $version and its publisher" \
  eval "value_is DisplayName Tessaloranth && value_is DisplayVersion '${version//./\\.}' &&
    value_is Publisher 'Tessaloranth authors'"
check "it shows the program's icon and its size in KB" \
  eval "value_is DisplayIcon '${win_dir//\\/\\\\}\\\\Tessaloranth\\.exe,0' && value_is EstimatedSize '0x[0-9a-f]+'"
check "its uninstall commands name the uninstaller, /S for the quiet one" \
  eval "value_is UninstallString '\"${win_dir//\\/\\\\}\\\\Uninstall\\.exe\"' &&
    value_is QuietUninstallString '\"${win_dir//\\/\\\\}\\\\Uninstall\\.exe\" /S'"
check "the installation starts nothing" none_running 'Tessaloranth\.exe' 0

# As at log-on: the shell opens the Startup folder's shortcut; the working directory of
# this command holds no ini, so only the shortcut's working folder gives the friends.
check "the Startup shortcut is opened" e2e_on A wine start "$menu\\StartUp\\Tessaloranth.lnk"
check "the program runs" e2e_drv A wait-window Tessaloranth 20000
check "it read the installed ini: Alice's hotkey CTRL+ALT+F5 and port 17891 are held" \
  eval "hotkey_held A CTRL+ALT+F5 && port_held A 17891"

# The user edits the friends while the program runs, then installs again.
printf '[Friends]\r\nZed=10.77.0.9,SHIFT+ALT+F8\r\n' >"$dir/Tessaloranth.ini"
cp "$dir/Tessaloranth.ini" "$E2E_WORK/edited.ini"
check "a second silent install while the program runs ends with exit code 0" run_setup
e2e_say "     installed over the running program in $(tail -n 1 "$E2E_WORK/check.out")"
check "the edited ini is kept byte for byte" cmp "$dir/Tessaloranth.ini" "$E2E_WORK/edited.ini"
check "the executable is replaced" cmp "$dir/Tessaloranth.exe" "$TESS_EXE"
check "the program runs again" e2e_drv A wait-window Tessaloranth 20000
check "the running copy was closed: CTRL+ALT+F5 is free" hotkey_free A CTRL+ALT+F5
check "a new copy runs with the edited ini: Zed's SHIFT+ALT+F8 is held" hotkey_held A SHIFT+ALT+F8
check "one copy runs" eval "[ \"\$(prefix_programs | grep -ci 'Tessaloranth\.exe')\" = 1 ]"

# The user turned starting at log-on off; an update keeps it off.
rm "$(unix_path "$menu\\StartUp\\Tessaloranth.lnk")"
check "a third silent install ends with exit code 0" run_setup
check "it adds no Startup shortcut" test ! -e "$(unix_path "$menu\\StartUp\\Tessaloranth.lnk")"
check "it restarted the program again" hotkey_held A SHIFT+ALT+F8

started=$EPOCHREALTIME
e2e_bg A "$E2E_WORK/A/uninstall.log" wine "$win_dir\\Uninstall.exe" /S
check "a silent uninstall starts with exit code 0" exit_code_is 0 "$E2E_PID" 30
# The uninstaller runs on as a copy of itself in the temporary folder.
check "the uninstaller and the program end" none_running 'Tessaloranth|\\Temp\\~nsu' 30
e2e_say "     uninstalled in $(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f s", b - a }')"
check "only the ini is left in the installation folder, unchanged" \
  eval "cd '$dir' && [ \"\$(find . -type f)\" = ./Tessaloranth.ini ] && cmp Tessaloranth.ini '$E2E_WORK/edited.ini'"
check "the Start menu folder is gone" test ! -e "$(unix_path "$menu\\Tessaloranth")"
check "the uninstall entry is gone" e2e_expect_failure "" e2e_on A wine reg query "$key"
check "SHIFT+ALT+F8 and port 17891 are free" eval "hotkey_free A SHIFT+ALT+F8 && port_free A 17891"
