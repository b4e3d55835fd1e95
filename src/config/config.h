// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#pragma once

#include <winsock2.h>

#include <cstdint>

extern int32_t ConfiguredPort;
extern SOCKET ReceiveSocket;

void LoadConfiguration();

// When the platform's profile reader would misread the file (UTF-8 with or without its
// byte-order mark, big-endian UTF-16), writes its text as little-endian UTF-16 with the
// mark, which the reader understands, to a new temporary file and returns true with its
// path in copy; the caller deletes it. False when the file is read as it is.
bool MakeUtf16IniCopy(const wchar_t* iniFile, wchar_t (&copy)[MAX_PATH]);
