// Tessaloranth.ini read into one value, by portable code: every platform reads the file's
// bytes its own way and hands them to ParseConfiguration, which decodes the text, reads
// the sections and keys, and lists what is wrong with them.
//
// The file: sections "[Global]" and "[Friends]"; lines end with CR LF, LF or CR. Section
// and key names are compared ignoring ASCII case; blanks (spaces, tabs) around names and
// values are dropped; a line whose first non-blank is ";" is a comment (a ";" later in a
// line is part of the value). A [Global] value between a pair of single or double quotes
// loses them. Only the first section of a name is read, and within it the first line of
// a key; every "name=value" line of [Friends] is a friend. A new [Global] key is a row in
// the table in configuration.cpp and a field here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config_problems.h"
#include "config/friend_table.h"
#include "config/hotkey_text.h"
#include "config/ini_text.h"

constexpr size_t kPasteHotkeyTextCapacity = 64;
constexpr int32_t kDefaultCodePage = 1252;
// The longest SharedKey passphrase, in characters; a longer one is refused, not cut.
constexpr size_t kLongestPassphrase = 1024;

// What [Global] SharedKey says.
enum SharedKeySetting {
  kKeyAbsent,      // no SharedKey line: no key
  kKeyBlank,       // SharedKey= with nothing (or only blanks): no key, and the user is told
  kKeyGiven,       // passphrase holds it
  kKeyTooLong,     // longer than kLongestPassphrase: nothing may be sent or taken
  kKeyUnreadable,  // the ini could not be read: whatever key it holds is unknown, so
                   // nothing may be sent or taken
};

struct Configuration {
  int32_t port;  // Port: 1 to 65535 (kDefaultPort when absent or not a port)
  // HotkeyPaste (default "WIN+INSERT"): the text up to its key token, and its chord;
  // both empty (keyCode 0) when there is none or it names no key.
  char pasteHotkeyText[kPasteHotkeyTextCapacity];
  HotkeySpec pasteHotkey;
  bool acceptFriendsOnly;  // AcceptFrom (see AcceptsFriendsOnly)
  bool encrypt;            // Encrypt: true unless "No"
  // CodePage (default 1252): the Windows code page of a clip's ANSI part, for a program
  // that has no system code page to use; 0 when the value is no number from 1 to 65535.
  // PasteKeys (default "CTRL+V"): the chord a paste types; keyCode 0 when it names no key,
  // its text as written in pasteKeysText. Neither is a problem of the file here: a program
  // that ignores them (the Windows one) must not complain about them.
  int32_t codePage;
  HotkeySpec pasteKeys;
  char pasteKeysText[kPasteHotkeyTextCapacity];
  SharedKeySetting sharedKey;
  char* passphrase;  // with kKeyGiven: owned UTF-8, wiped when released; else nullptr
  size_t passphraseSize;
  // Friends in the section's order; each friend's hotkey is parsed, and hotkeyId set for a
  // chord that names a key and that no earlier entry (nor the paste hotkey) holds.
  FriendTable friends;
  ConfigProblems problems;
};

// The configuration of a computer without an ini (every default, no friends).
void DefaultConfiguration(Configuration* out);
// The configuration of the file's bytes (UTF-8 with or without a mark, UTF-16 with a mark,
// or ANSI decoded through ansi), with its problems. out is overwritten; release it with
// ReleaseConfiguration. When memory for the text cannot be had, the result is that of
// UnreadableConfiguration.
void ParseConfiguration(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, Configuration* out);
// The configuration of an ini that exists but cannot be read: the defaults, no friends,
// kKeyUnreadable, and kProblemIniUnreadable with the system's error and message.
void UnreadableConfiguration(uint32_t error, const char* message, Configuration* out);
// Wipes and releases the passphrase (once the key is derived).
void ForgetPassphrase(Configuration* configuration);
// Releases the passphrase and the friends.
void ReleaseConfiguration(Configuration* configuration);

// The paste hotkey's text as registered, cut after its key token; empty when there is
// none or it could not be had. Shown by the menu and the tip.
extern char PasteHotkeyText[kPasteHotkeyTextCapacity];
