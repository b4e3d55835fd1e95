// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#pragma once

#include <winsock2.h>

#include <cstdint>

extern int32_t ConfiguredPort;
extern SOCKET ReceiveSocket;

void LoadConfiguration();
