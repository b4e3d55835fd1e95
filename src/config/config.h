// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "base/platform_crypto.h"

extern int32_t ConfiguredPort;
extern SOCKET ReceiveSocket;
// [Global] AcceptFrom=Friends: datagrams from addresses that are no friend's are refused.
extern bool AcceptFriendsOnly;
// [Global] SharedKey: none, or a key derived from the passphrase (Ready), or a passphrase
// whose key could not be had (Failed: every datagram is refused and nothing is sent).
enum SharedKeyState { kNoSharedKey, kSharedKeyReady, kSharedKeyFailed };
extern SharedKeyState SharedKeyStatus;
extern uint8_t SharedKey[kSharedKeySize];  // with kSharedKeyReady
// [Global] Encrypt: with a shared key, clips travel encrypted unless it is No. ClipKey is
// the key that encrypts them (with kSharedKeyReady and the platform's AES-GCM; when the
// platform lacks it, ClipKeyReady stays false, a start-up problem says so, and a computer
// that would encrypt sends nothing).
extern bool EncryptClips;
extern bool ClipKeyReady;
extern uint8_t ClipKey[kAeadKeySize];

void LoadConfiguration();

// When the platform's profile reader would misread the file (UTF-8 with or without its
// byte-order mark, big-endian UTF-16), writes its text as little-endian UTF-16 with the
// mark, which the reader understands, to a new temporary file and returns true with its
// path in copy; the caller deletes it. False when the file is read as it is.
bool MakeUtf16IniCopy(const wchar_t* iniFile, wchar_t (&copy)[MAX_PATH]);
