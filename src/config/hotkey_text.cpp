#include "config/hotkey_text.h"

#include <cstring>

const KeyName KeyNameTable[kKeyNameCount] = {
    {"Back", 0x08}, {"Tab", 0x09},    {"Return", 0x0D}, {"Esc", 0x1B},   {"Space", 0x20},   {"PgUp", 0x21},
    {"PgDn", 0x22}, {"End", 0x23},    {"Home", 0x24},   {"Left", 0x25},  {"Up", 0x26},      {"Right", 0x27},
    {"Down", 0x28}, {"PtScrn", 0x2C}, {"ScrLck", 0x91}, {"Pause", 0x13}, {"Ins", 0x2D},     {"Del", 0x2E},
    {"Num0", 0x60}, {"Num1", 0x61},   {"Num2", 0x62},   {"Num3", 0x63},  {"Num4", 0x64},    {"Num5", 0x65},
    {"Num6", 0x66}, {"Num7", 0x67},   {"Num8", 0x68},   {"Num9", 0x69},  {"NumLock", 0x90}, {"'*'", 0x6A},
    {"'+'", 0x6B},  {"'-'", 0x6D},    {"'/'", 0x6F},    {"F1", 0x70},    {"F2", 0x71},      {"F3", 0x72},
    {"F4", 0x73},   {"F5", 0x74},     {"F6", 0x75},     {"F7", 0x76},    {"F8", 0x77},      {"F9", 0x78},
    {"F10", 0x79},  {"F11", 0x7A},    {"F12", 0x7B},    {"F13", 0x7C},   {"F14", 0x7D},     {"F15", 0x7E},
    {"F16", 0x7F},  {"F17", 0x80},    {"F18", 0x81},    {"F19", 0x82},   {"F20", 0x83},     {"F21", 0x84},
    {"F22", 0x85},  {"F23", 0x86},    {"F24", 0x87},
};

namespace {

// Full names of the Insert and Delete keys. They are looked up after the table, not
// added to it, so that the table's rows keep their positions. Without "Insert" the
// default paste hotkey "WIN+INSERT" would be registered with code 0 and never fire.
const KeyName kKeyAliases[] = {{"Insert", 0x2D}, {"Delete", 0x2E}};

struct Prefix {
  const char* text;
  uint32_t flag;
};

// Tested in this order, case-sensitively, from the first again after every match.
const Prefix kPrefixes[] = {
    {"CTRL+", kModControl}, {"ALT+", kModAlt}, {"WIN+", kModWin}, {"SHIFT+", kModShift}};

// ASCII-only folding: the C library's would follow the locale.
char FoldAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',';
}

}  // namespace

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  return *a == *b;
}

uint8_t KeyCodeForToken(const char* token) {
  if (token[0] && !token[1]) {
    char c = FoldAscii(token[0]);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint8_t>(c);
  }
  for (int row = kKeyNameCount - 1; row >= 0; --row)
    if (EqualIgnoringAsciiCase(token, KeyNameTable[row].name)) return KeyNameTable[row].code;
  for (const KeyName& alias : kKeyAliases)
    if (EqualIgnoringAsciiCase(token, alias.name)) return alias.code;
  return 0;
}

HotkeySpec ParseHotkeyText(char** cursor) {
  HotkeySpec spec = {0, 0};
  char* text = *cursor;
  for (size_t i = 0; i < sizeof kPrefixes / sizeof kPrefixes[0];) {
    size_t length = std::strlen(kPrefixes[i].text);
    if (std::strncmp(text, kPrefixes[i].text, length) == 0) {
      spec.modifiers |= kPrefixes[i].flag;
      text += length;
      i = 0;
    } else {
      ++i;
    }
  }

  char* token = text;
  while (*text && !IsSeparator(*text)) ++text;
  if (*text) *text++ = '\0';
  while (IsSeparator(*text)) ++text;
  *cursor = text;

  spec.keyCode = KeyCodeForToken(token);
  return spec;
}
