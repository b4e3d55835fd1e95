#!/usr/bin/env bash
# The release archive as a user gets it: scripts/release packs the built executable, the
# archive is unpacked into a folder of its own, and Tessaloranth.exe is started there with
# the shipped example Tessaloranth.ini as its configuration (the working directory is the
# unpacked folder). It runs: tray icon, the example's port and hotkeys held; it exits
# through its window with code 0. Started again from a folder without an ini, it reads
# the one beside it. As root it runs in a network namespace of its own, so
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

# The shipped example: port 17891, the paste hotkey WIN+INSERT, Alice on CTRL+ALT+F5 and
# Bob on WIN+F6, the printer room without a hotkey.
check "the example names port 17891 and Alice's and Bob's hotkeys" \
  eval "grep -q '^Port=17891' '$folder/Tessaloranth.ini' && grep -q 'CTRL+ALT+F5' '$folder/Tessaloranth.ini' &&
    grep -q 'WIN+F6' '$folder/Tessaloranth.ini'"
check "before the start UDP port 17891 is free" port_free A 17891
E2E_RUN[A]=$folder
e2e_start A "$folder/Tessaloranth.exe"
check "the unpacked program runs: the tray shows its icon" tray_shown yes A
check "the example's UDP port 17891 is bound" port_held A 17891
check "the example's paste hotkey WIN+INSERT is held" hotkey_held A WIN+INSERT
check "Alice's hotkey CTRL+ALT+F5 is held" hotkey_held A CTRL+ALT+F5
check "Bob's hotkey WIN+F6 is held" hotkey_held A WIN+F6
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
check "the port and the hotkeys are free again" \
  eval "port_free A 17891 && hotkey_free A CTRL+ALT+F5 && hotkey_free A WIN+F6"

# Started from a Run key, the program's current directory is the system folder, which
# holds no ini: it reads the one beside the executable.
mkdir -p "$E2E_WORK/elsewhere"
E2E_RUN[A]=$E2E_WORK/elsewhere
e2e_start A "$folder/Tessaloranth.exe"
check "started from another folder, it holds the hotkeys of the ini beside it" \
  eval "hotkey_held A CTRL+ALT+F5 && hotkey_held A WIN+F6"
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
