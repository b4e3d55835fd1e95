// Reading Tessaloranth.ini at start-up into the program's settings: the file is found and
// read here, its text is read by ParseConfiguration (config/configuration.h).
#pragma once

#include <cstdint>

#include "base/platform_crypto.h"
#include "config/configuration.h"

extern int32_t ConfiguredPort;
// [Global] HotkeyPaste's chord (keyCode 0: none); its text is PasteHotkeyText.
extern HotkeySpec PasteHotkey;
// [Global] AcceptFrom=Friends: datagrams from addresses that are no friend's are refused.
extern bool AcceptFriendsOnly;
// [Global] SharedKey: none, or a key derived from the passphrase (Ready), or a key that
// could not be had (Failed: every datagram is refused and nothing is sent). Failed also
// when the passphrase is too long or the ini could not be read: the program never runs
// with another key than the file holds.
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

// Finds the ini, reads and parses it, and sets Friends, StartupProblems, PasteHotkeyText
// and the settings above from it. Registers nothing and opens no socket.
void LoadConfiguration();
// Sets the program's settings from a parsed configuration, taking its friends and
// problems over, and derives the shared key from its passphrase, which is wiped.
void ApplyConfiguration(Configuration* configuration);
