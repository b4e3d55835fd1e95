#!/usr/bin/env bash
# The release archive as a user gets it: scripts/release packs the built executable, the
# archive is unpacked into a folder of its own, and Tessaloranth.exe is started there with
# the shipped example Tessaloranth.ini as its configuration (the working directory is the
# unpacked folder). The example's friends are commented out. It runs: tray icon, the
# example's port and paste hotkey held, no friend's hotkey; it exits through its window
# with code 0. With a friend made live and started again from a folder without an ini, it
# reads the one beside it. As root it runs in a network namespace of its own, so
# that its port cannot meet another program's; no namespace is needed otherwise.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

ns=
if [ "$(id -u)" -eq 0 ]; then
  ns=tess-rel-$$
  e2e_netns "$ns"
fi
e2e_computer A "$ns"

check "scripts/release packs the executable" \
  "$e2e_source_dir/scripts/release" --pack "$TESS_EXE" "$E2E_WORK/dist"
zip=$(grep '\.zip$' "$E2E_WORK/check.out")
version=$("$e2e_source_dir/scripts/release" --version)
folder="$E2E_WORK/unpacked/Tessaloranth-$version-win32"
check "the archive is named after version $version" test "$(basename "$zip")" = "Tessaloranth-$version-win32.zip"
check "it unpacks" eval "mkdir -p '$E2E_WORK/unpacked' && cd '$E2E_WORK/unpacked' && cmake -E tar xf '$zip'"
check "it holds exactly the executable, the example ini and README.txt in one folder" \
  eval "cd '$E2E_WORK/unpacked' && find . -type f | sort | tee /dev/stderr |
    diff - <(printf './%s/%s\n' ${folder##*/} README.txt ${folder##*/} Tessaloranth.exe ${folder##*/} Tessaloranth.ini)"
check "the executable is the one built" cmp "$folder/Tessaloranth.exe" "$TESS_EXE"
check "the executable is at most 110,000 bytes" test "$(stat -c %s "$folder/Tessaloranth.exe")" -le 110000
check "the ini and README.txt have Windows line endings" \
  eval "! grep -qv \$'\\r\$' '$folder/Tessaloranth.ini' && ! grep -qv \$'\\r\$' '$folder/README.txt'"

# The shipped example: port 17891 and the paste hotkey WIN+INSERT live; its friends (Alice
# on CTRL+ALT+F5, Bob on WIN+F6, the printer room) are there to copy but commented out, so
# that a fresh installation sends nothing to addresses that may be real devices.
ini=$folder/Tessaloranth.ini
friends() { tr -d '\r' <"$ini" | awk '/^\[/ {inside = ($0 == "[Friends]"); next} inside'; }
check "the example's port 17891 and paste hotkey WIN+INSERT are live" \
  eval "grep -q '^Port=17891' '$ini' && grep -q '^HotkeyPaste=WIN+INSERT' '$ini'"
check "its [Friends] section holds no live entry: every line is a comment or blank" \
  eval "! friends | tee /dev/stderr | grep -v '^;' | grep -q '[^[:space:]]'"
check "the three examples are in it, commented out" \
  eval "friends | grep -qx ';Alice=192.168.1.20,CTRL+ALT+F5' && friends | grep -qx ';Bob=192.168.1.21, WIN+F6' &&
    friends | grep -qx ';Printer room=192.168.1.40,'"
check "before the start UDP port 17891 is free" port_free A 17891
E2E_RUN[A]=$folder
e2e_start A "$folder/Tessaloranth.exe"
check "the unpacked program runs: the tray shows its icon" tray_shown yes A
check "the example's UDP port 17891 is bound" port_held A 17891
check "the example's paste hotkey WIN+INSERT is held" hotkey_held A WIN+INSERT
check "the commented friends' hotkeys CTRL+ALT+F5 and WIN+F6 are not taken" \
  eval "hotkey_free A CTRL+ALT+F5 && hotkey_free A WIN+F6"
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
check "the port and the paste hotkey are free again" eval "port_free A 17891 && hotkey_free A WIN+INSERT"

# The user makes Alice a friend by removing the ";" before her line, as the example says.
# Started from a Run key, the program's current directory is the system folder, which
# holds no ini: it reads the one beside the executable.
sed -i 's/^;Alice=/Alice=/' "$ini"
mkdir -p "$E2E_WORK/elsewhere"
E2E_RUN[A]=$E2E_WORK/elsewhere
e2e_start A "$folder/Tessaloranth.exe"
check "started from another folder, it holds the hotkey of the friend made live in the ini beside it" \
  eval "hotkey_held A CTRL+ALT+F5 && hotkey_free A WIN+F6"
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
