// The hotkey text grammar: modifier prefixes and one key token, and the key-name table.
#pragma once

#include <cstdint>

// The platform's modifier flags, spelled out so that this header stays portable.
constexpr uint32_t kModAlt = 1;
constexpr uint32_t kModControl = 2;
constexpr uint32_t kModShift = 4;
constexpr uint32_t kModWin = 8;

struct KeyName {
  const char* name;  // compared ignoring ASCII case
  uint8_t code;      // virtual-key code
};

constexpr int kKeyNameCount = 57;
extern const KeyName KeyNameTable[kKeyNameCount];

struct HotkeySpec {
  uint32_t modifiers;  // kMod* flags
  uint8_t keyCode;     // virtual-key code, 0 when the token names no key
};

// Whether two texts are equal ignoring the case of ASCII letters (never the locale's).
bool EqualIgnoringAsciiCase(const char* a, const char* b);

// The virtual-key code a key token names, or 0.
uint8_t KeyCodeForToken(const char* token);

// Parses the hotkey text at *cursor: the prefixes, then the key token. The text is
// modified: a NUL is written over the separator that ends the token, and *cursor is
// advanced past the token and the blanks, tabs and commas after it.
HotkeySpec ParseHotkeyText(char** cursor);
