#!/usr/bin/env bash
# The real program started on a configuration file written to hurt: a port beyond 16 bits
# (the default port is used),
# a paste hotkey text and a friend's hotkey text of 1,000 characters, a name of 2,000
# characters, a value with ten numbers, numbers beyond 32 bits with signs (no addresses:
# never sent to, yet their hotkeys name the reason), two friends with one hotkey, 400
# ordinary friends, and a "Friends" section of more than 14,000 bytes, read whole. Start-up
# succeeds, the hotkeys and the port are held, a clip is announced, and the tray menu
# lists all 407 friends. The display is tall enough for the whole menu.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_require_root

ns=tess-hostile-$$
e2e_netns "$ns"
e2e_computer A "$ns" -screen 0 1024x8192x24

repeat() { printf "%$2s" '' | tr ' ' "$1"; }
{
  printf '[Global]\r\nPort=+83427\r\nHotkeyPaste=CTRL+SHIFT+INS %s\r\n[Friends]\r\n' "$(repeat p 985)"
  printf '%s=10.0.0.1,CTRL+ALT+F1\r\n' "$(repeat N 2000)"
  printf 'Ten=1.2.3.4.5.6.7.8.9.10,CTRL+ALT+F2\r\n'
  printf 'Huge=4294967297.-99999999999.+7.2147483648,CTRL+ALT+F3\r\n'
  printf 'LongHotkey=10.0.0.4,CTRL+ALT+F4 %s\r\n' "$(repeat h 988)"
  printf 'TwinA=10.0.0.5,CTRL+ALT+F5\r\nTwinB=10.0.0.6,CTRL+ALT+F5\r\n'
  for ((i = 0; i < 300; ++i)); do printf 'f%03d=10.1.%d.%d,\r\n' $i $((i / 256)) $((i % 256)); done
  printf '%s=10.2.0.1,CTRL+ALT+F6\r\n' "$(repeat Z 3000)"
  for ((i = 0; i < 100; ++i)); do printf 'g%03d=10.3.%d.%d,CTRL+ALT+F7\r\n' $i $((i / 256)) $((i % 256)); done
} >"$E2E_WORK/hostile.ini"
section_bytes=$(sed -n '/^\[Friends\]/,$p' "$E2E_WORK/hostile.ini" | tail -n +2 | wc -c)
e2e_say "     the Friends section holds $section_bytes bytes"

# The height of the tray's popup menu, into menu_height. Every friend's entry has the same
# height, measured with no friend and with one.
open_menu() {
  e2e_drv A tray-menu 10000 || return 1
  menu_height=$(sed -n 's/^a popup menu of [0-9]* x \([0-9]*\) pixels$/\1/p' "$E2E_WORK/check.out")
}
measure() {
  e2e_ini A
  e2e_start A
  check "the menu opens with ${1}" open_menu
  check "the program ends with exit code 0" eval "e2e_drv A close Tessaloranth && exit_code_is 0 \${E2E_APP[A]} 15"
}
measure "no friend" <<<$'[Friends]\r'
height_0=$menu_height
measure "one friend" <<<$'[Friends]\r\none=10.0.0.9\r'
entry_height=$((menu_height - height_0))
e2e_say "     the menu is $height_0 pixels high without friends, and each entry adds $entry_height"

e2e_ini A <"$E2E_WORK/hostile.ini"
e2e_start A
check "the program runs: the tray shows its icon" tray_shown yes A
check "port +83427 is no port: the default, UDP port 17891, is bound" port_held A 17891
check "the paste hotkey CTRL+SHIFT+INS is held" hotkey_held A CTRL+SHIFT+INS
check "the 2,000-character friend's hotkey CTRL+ALT+F1 is held" hotkey_held A CTRL+ALT+F1
check "the ten-number friend holds CTRL+ALT+F2 (pressed, it says its address is bad)" \
  hotkey_held A CTRL+ALT+F2
check "the friend with numbers beyond 32 bits holds CTRL+ALT+F3" hotkey_held A CTRL+ALT+F3
check "the friend with a 1,000-character hotkey text holds CTRL+ALT+F4" hotkey_held A CTRL+ALT+F4
check "one of the twins holds CTRL+ALT+F5" hotkey_held A CTRL+ALT+F5
check "the friends at the section's end are loaded (CTRL+ALT+F6 and F7 held)" \
  eval "hotkey_held A CTRL+ALT+F6 && hotkey_held A CTRL+ALT+F7"
check "a clip sent to it is announced" \
  eval "e2e_drv A send-udp 127.0.0.1 17891 'hello' && e2e_drv A wait-balloon 15000"

check "the right-click menu opens" open_menu
e2e_say "     the menu is $menu_height pixels high"
check "it lists the 407 friends loaded" \
  test $(((menu_height - height_0) % entry_height)) = 0 -a $(((menu_height - height_0) / entry_height)) = 407
check "WM_CLOSE is posted to the window" e2e_drv A close Tessaloranth
check "the program ends with exit code 0" exit_code_is 0 "${E2E_APP[A]}" 15
