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
#   nothing of the program or of the uninstaller keeps running;
# - run as the system account it refuses and installs nothing; run by another
#   administrator it warns (Wine can be neither: the setup's TEST_ACCOUNT define plays
#   them);
# - run while a copy unpacked from the zip runs, it names that copy's folder, closes it
#   and takes its Tessaloranth.ini into an installation that has none.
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
# run_setup: a silent run of $setup; its output (the log) in setup.log, of this run alone.
run_setup() {
  local started=$EPOCHREALTIME
  : >"$E2E_WORK/A/setup.log"
  e2e_bg A "$E2E_WORK/A/setup.log" wine "$setup" /S
  exit_code_is 0 "$E2E_PID" 60 || return 1
  awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f s\n", b - a }'
}

# As the system account (a deployment tool's service): refused with a message, nothing
# installed. Wine runs every program as the logged-on user: the define plays the account.
check "a setup that takes itself for the system account is built" \
  "$e2e_source_dir/scripts/release" --pack "$TESS_EXE" "$E2E_WORK/dist-system" -DTEST_ACCOUNT=SYSTEM
system_setup=$(grep -- '-setup\.exe$' "$E2E_WORK/check.out")
e2e_bg A "$E2E_WORK/A/setup-system.log" wine "$system_setup" /S
check "run silently as the system account it ends with exit code 2" exit_code_is 2 "$E2E_PID" 60
check "it says why in its output: the system account's profile, nothing installed" \
  grep -F "runs as the system account (SYSTEM), whose profile no user sees" "$E2E_WORK/A/setup-system.log"
check "it installed nothing: no folder, no uninstall entry" \
  eval "test ! -e '$dir' && e2e_expect_failure '' e2e_on A wine reg query '$key'"

check "UDP port 17891 and CTRL+ALT+F5 are free before the installation" \
  eval "port_free A 17891 && hotkey_free A CTRL+ALT+F5"
check "a silent install (/S) ends with exit code 0" run_setup
e2e_say "     installed in $(tail -n 1 "$E2E_WORK/check.out")"
check "it installs into the user's programs folder: the executable, README.txt, the ini, the uninstaller" \
  eval "cd '$dir' && find . -type f | sort | tee /dev/stderr |
    diff - <(printf './%s\n' README.txt Tessaloranth.exe Tessaloranth.ini Uninstall.exe)"
check "the executable is the one built" cmp "$dir/Tessaloranth.exe" "$TESS_EXE"
# Under Wine the setup runs elevated, as the logged-on user: written, not asked.
check "its output says it ran elevated as the user logged on" \
  grep -F "The setup runs elevated, as " "$E2E_WORK/A/setup.log"
check "the ini is the example with its friends commented out, README.txt the user part of the README" \
  eval "grep -q '^;Alice=.*CTRL+ALT+F5' '$dir/Tessaloranth.ini' && ! grep -q '^Alice=' '$dir/Tessaloranth.ini' && grep -q '^## For Windows users' '$dir/README.txt' &&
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
# this command holds no ini, so only the shortcut's working folder gives the friends. The
# user has made Alice a friend, as the example says, by removing the ";" before her line.
sed -i 's/^;Alice=/Alice=/' "$dir/Tessaloranth.ini"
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

# The user turned starting at log-on off; an update keeps it off. This setup takes itself
# for another administrator than the user logged on (the define plays it): it warns.
rm "$(unix_path "$menu\\StartUp\\Tessaloranth.lnk")"
check "a setup that takes itself for another administrator is built" \
  "$e2e_source_dir/scripts/release" --pack "$TESS_EXE" "$E2E_WORK/dist-elevated" -DTEST_ACCOUNT=ELEVATED
setup=$(grep -- '-setup\.exe$' "$E2E_WORK/check.out")
check "a third silent install ends with exit code 0" run_setup
check "its output warns that it installs for that administrator, not for the user logged on" \
  grep -E "^Warning: The setup runs as administrator Administrator, not as [^ ]+, who is logged on" \
  "$E2E_WORK/A/setup.log"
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

# A copy unpacked from the zip runs, with the user's friends beside it, and the setup is
# run over an installation without an ini (the user let the uninstaller delete it): it
# names that copy's folder, closes it, takes its ini and starts the installed copy.
rm "$dir/Tessaloranth.ini"
zipped=$(ls "$E2E_WORK"/dist/*.zip)
mkdir -p "$E2E_WORK/unpacked"
(cd "$E2E_WORK/unpacked" && cmake -E tar xf "$zipped")
zip_dir=$E2E_WORK/unpacked/Tessaloranth-$version-win32
printf '[Friends]\r\nYan=10.77.0.8,SHIFT+ALT+F9\r\n' >"$zip_dir/Tessaloranth.ini"
E2E_RUN[A]=$zip_dir
e2e_start A "$zip_dir/Tessaloranth.exe"
check "the unpacked copy runs with its friends: Yan's SHIFT+ALT+F9 is held" hotkey_held A SHIFT+ALT+F9
setup=$(ls "$E2E_WORK"/dist/*-setup.exe)
check "a silent install while the unpacked copy runs ends with exit code 0" run_setup
check "its output names the other copy and its folder" \
  grep -E "^Another copy of Tessaloranth is running, from .*\\\\Tessaloranth-$version-win32 \(" "$E2E_WORK/A/setup.log"
check "it says that it copied that folder's Tessaloranth.ini into the installation" \
  grep -E "^Copied .*\\\\Tessaloranth-$version-win32\\\\Tessaloranth\.ini into " "$E2E_WORK/A/setup.log"
check "the unpacked copy was closed and ended with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
check "the installation's ini is the unpacked copy's, byte for byte" cmp "$dir/Tessaloranth.ini" "$zip_dir/Tessaloranth.ini"
check "the installed copy runs with those friends: SHIFT+ALT+F9 is held" \
  eval "e2e_drv A wait-window Tessaloranth 20000 && hotkey_held A SHIFT+ALT+F9"
check "it is the installed copy that runs" \
  eval "prefix_programs | grep -i 'Tessaloranth\.exe' | tee /dev/stderr | grep -qi 'Programs.Tessaloranth.Tessaloranth\.exe'"
check "WM_CLOSE ends it" eval "e2e_drv A close Tessaloranth && e2e_drv A wait-gone Tessaloranth 15000"
