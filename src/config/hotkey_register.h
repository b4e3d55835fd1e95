// Registration of the paste hotkey and the friends' hotkeys against MainWindow.
#pragma once

#include <cstdint>

// Parses the hotkey text at *cursor (cutting it after the key token and advancing the
// cursor), registers it against MainWindow and returns the hotkey id it used.
uint16_t ParseHotkeySpec(char** cursor, bool isFriend, int32_t index);
