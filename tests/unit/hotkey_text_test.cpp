#include "config/hotkey_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct HotkeyCase {
  const char* text;
  uint32_t modifiers;
  uint8_t keyCode;
  const char* rest;  // where the cursor is left
};

const HotkeyCase kHotkeyCases[] = {
    {"ctrl+a", 0, 0, ""},  // prefixes are case-sensitive: the whole text is the token
    {"CTRL+a", kModControl, 0x41, ""},
    {"SHIFT+ALT+f5", kModShift | kModAlt, 0x74, ""},
    {"ALT+'+'", kModAlt, 0x6B, ""},
    {"ALT++", kModAlt, 0, ""},  // a lone "+" is no key name
    {"CTRL+CTRL+A", kModControl, 0x41, ""},
    {"WIN+CTRL+SHIFT+ALT+9", kModWin | kModControl | kModShift | kModAlt, 0x39, ""},
    {"Num5", 0, 0x65, ""},
    {"numlock", 0, 0x90, ""},
    {"f24", 0, 0x87, ""},
    {" CTRL+A", 0, 0, "CTRL+A"},  // a leading blank ends an empty token
    {"", 0, 0, ""},
    {"CTRL+", kModControl, 0, ""},
    {"WIN+INS", kModWin, 0x2D, ""},
    {"win+INS", 0, 0, ""},
    // The full names of Insert and Delete, so that the default "WIN+INSERT" can fire.
    {"WIN+INSERT", kModWin, 0x2D, ""},
    {"WIN+insert", kModWin, 0x2D, ""},
    {"CTRL+Delete", kModControl, 0x2E, ""},
    {"CTRL+del", kModControl, 0x2E, ""},
    {"CTRL+Inserts", kModControl, 0, ""},
    {"CTRL+F5 more words", kModControl, 0x74, "more words"},
    {"ALT+Q, \t,x y", kModAlt, 0x51, "x y"},
    {"ALT+Q\t", kModAlt, 0x51, ""},
};

TEST(HotkeyText, ParsesPrefixesAndKeyTokens) {
  for (const HotkeyCase& c : kHotkeyCases) {
    std::string buffer = c.text;
    char* cursor = buffer.data();
    HotkeySpec spec = ParseHotkeyText(&cursor);
    EXPECT_EQ(spec.modifiers, c.modifiers) << '"' << c.text << '"';
    EXPECT_EQ(spec.keyCode, c.keyCode) << '"' << c.text << '"';
    EXPECT_STREQ(cursor, c.rest) << '"' << c.text << '"';
  }
}

TEST(HotkeyText, CutsTheTokenInPlace) {
  char text[] = "CTRL+F5 more words";
  char* cursor = text;
  ParseHotkeyText(&cursor);
  EXPECT_STREQ(text, "CTRL+F5");  // the blank after the token became the NUL
  EXPECT_EQ(cursor, text + 8);
}

TEST(HotkeyText, KeyNameTableRowsAndCodes) {
  struct Row {
    int row;
    const char* name;
    uint8_t code;
  };
  const Row kRows[] = {{0, "Back", 0x08},   {3, "Esc", 0x1B},  {13, "PtScrn", 0x2C}, {14, "ScrLck", 0x91},
                       {15, "Pause", 0x13}, {16, "Ins", 0x2D}, {17, "Del", 0x2E},    {28, "NumLock", 0x90},
                       {29, "'*'", 0x6A},   {31, "'-'", 0x6D}, {32, "'/'", 0x6F},    {56, "F24", 0x87}};
  for (const Row& r : kRows) {
    EXPECT_STREQ(KeyNameTable[r.row].name, r.name);
    EXPECT_EQ(KeyNameTable[r.row].code, r.code) << r.name;
  }
  // Every row is reachable by its name in any case.
  for (const KeyName& key : KeyNameTable) {
    std::string lower = key.name;
    for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(KeyCodeForToken(lower.c_str()), key.code) << key.name;
  }
}

TEST(HotkeyText, SingleCharacterTokens) {
  for (char c = 'a'; c <= 'z'; ++c) {
    char token[2] = {c, 0};
    EXPECT_EQ(KeyCodeForToken(token), c - 'a' + 'A');
  }
  for (const char* token : {"0", "9", "A", "Z"}) EXPECT_EQ(KeyCodeForToken(token), token[0]);
  for (const char* token : {"*", "+", "-", "/", "@", "\xE9"}) EXPECT_EQ(KeyCodeForToken(token), 0) << token;
}

}  // namespace
