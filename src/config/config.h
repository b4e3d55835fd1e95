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

void LoadConfiguration();
