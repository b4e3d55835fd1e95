// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#pragma once

#include <winsock2.h>

#include <cstdint>

extern int32_t ConfiguredPort;
extern SOCKET ReceiveSocket;

void LoadConfiguration();
// Parses the hotkey text at *cursor (cutting it after the key token and advancing the
// cursor), registers it against MainWindow and returns the hotkey id it used.
uint16_t ParseHotkeySpec(char** cursor, bool isFriend, int32_t index);
