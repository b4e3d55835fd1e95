#include "config/configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "config/friend_entry.h"

namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// The system's code page in these tests: 0x80 is the euro sign, every other byte widens.
size_t FakeAnsi(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
  for (size_t i = 0; i < length && i < capacity; ++i)
    out[i] = bytes[i] == 0x80 ? u'\u20AC' : static_cast<char16_t>(bytes[i]);
  return length;
}

// The configuration of an ini's text, released when it goes.
struct Parsed {
  Configuration value;
  explicit Parsed(const std::string& file) {
    ParseConfiguration(reinterpret_cast<const uint8_t*>(file.data()), file.size(), FakeAnsi, &value);
  }
  ~Parsed() { ReleaseConfiguration(&value); }
  const Friend& Only() const {
    EXPECT_EQ(value.friends.count, 1);
    return value.friends.items[0];
  }
  int Count(ConfigProblemKind kind) const {
    int n = 0;
    for (int32_t i = 0; i < value.problems.count && i < kProblemsKept; ++i)
      n += value.problems.items[i].kind == kind;
    return n;
  }
};

// One address parser for loading and for the problem list: each row goes through the
// parser, into a friend loaded from an ini, and into the start-up problems alike.
TEST(Configuration, FriendValuesLoadAsTheProblemListSays) {
  struct Case {
    const char* value;
    FriendReach reach;
    uint32_t address;    // 0 when not valid
    const char* hotkey;  // the friend's hotkeyText
  } const kCases[] = {
      {"10.0.0.7", kReachReceiveOnly, Ip(10, 0, 0, 7), ""},
      {"10.0.0.7,F5", kReachSendable, Ip(10, 0, 0, 7), "F5"},
      {" 10 . 0 . 0 . 7 , CTRL+B", kReachSendable, Ip(10, 0, 0, 7), "CTRL+B"},
      {"10\t.0.\t0.7", kReachReceiveOnly, Ip(10, 0, 0, 7), ""},
      {"10.0.0.7,", kReachSendable, Ip(10, 0, 0, 7), ""},  // a comma alone: sent to from the menu
      {"10.0.0.7,CTRL+F5 more words", kReachSendable, Ip(10, 0, 0, 7), "CTRL+F5 more words"},
      {"0.0.0.0", kReachReceiveOnly, 0, ""},
      {"255.255.255.255,", kReachSendable, Ip(255, 255, 255, 255), ""},
      {"010.001.0.7", kReachReceiveOnly, Ip(10, 1, 0, 7), ""},
      // Anything else is no address, and never another one: 300 does not spill into .44.
      {"192.168.1.300,CTRL+ALT+F6", kReachBadAddress, 0, "CTRL+ALT+F6"},
      {"1.2.3.256", kReachBadAddress, 0, ""},
      {"4294967297.0.0.1", kReachBadAddress, 0, ""},
      {"1.2.3.-1", kReachBadAddress, 0, ""},
      {"+1.2.3.4", kReachBadAddress, 0, ""},
      {"10.1", kReachBadAddress, 0, ""},
      {"1.2.3.4.5", kReachBadAddress, 0, ""},
      {"10.0.0.9:17891,CTRL+F2", kReachBadAddress, 0, "CTRL+F2"},
      {"10.0.0.9 garbage", kReachBadAddress, 0, ""},
      {"1 0.0.0.1", kReachBadAddress, 0, ""},
      {"fileserver,F7", kReachBadAddress, 0, "F7"},
      {"::1", kReachBadAddress, 0, ""},
      {"", kReachBadAddress, 0, ""},
      {",F5", kReachBadAddress, 0, "F5"},
      {"B=1.2.3.4,F1", kReachBadAddress, 0, "F1"},  // the name ends at the first "="
  };
  for (const Case& c : kCases) {
    FriendValue read = ReadFriendValue(c.value);
    EXPECT_EQ(read.validAddress, c.reach != kReachBadAddress) << c.value;
    EXPECT_EQ(read.address, c.address) << c.value;

    Parsed ini(std::string("[Friends]\nA=") + c.value + "\n");
    const Friend& loaded = ini.Only();
    EXPECT_STREQ(loaded.name, "A");
    EXPECT_EQ(loaded.reach, c.reach) << c.value;
    EXPECT_EQ(loaded.address, c.address) << c.value;
    EXPECT_STREQ(loaded.hotkeyText, c.hotkey) << c.value;
    EXPECT_EQ(ini.Count(kProblemAddress), c.reach == kReachBadAddress ? 1 : 0) << c.value;
    if (c.reach == kReachBadAddress) {
      EXPECT_EQ(ini.value.problems.items[0].friendIndex, 0);
    }
  }
}

// The ini's syntax as the users' files use it.
TEST(Configuration, ReadsSectionsAndKeysAsTheProfileReaderDid) {
  struct Case {
    const char* what;
    std::string file;
    int32_t port;
    const char* paste;    // pasteHotkeyText
    const char* friends;  // names, each followed by "|"
  } const kCases[] = {
      {"nothing", "", 17891, "WIN+INSERT", ""},
      {"names in any case, blanks around names and values",
       "[ gLoBaL ]\n  port \t=  4000  \nHOTKEYPASTE= CTRL+ALT+V \n[FRIENDS]\n Bob Smith = 10.0.0.1 \n", 4000,
       "CTRL+ALT+V", "Bob Smith|"},
      {"the first line of a key wins", "[Global]\nPort=4000\nPort=5000\n", 4000, "WIN+INSERT", ""},
      {"only the first section of a name is read",
       "[Global]\nPort=4000\n[Friends]\nA=1.2.3.4\n[Global]\nPort=5000\nHotkeyPaste=F9\n[Friends]\nB=1.2.3."
       "5\n",
       4000, "WIN+INSERT", "A|"},
      {"comments, and lines without =",
       "; [Global]\n[Global]\n;Port=4000\n  ; Port=4001\nPort\n[Friends]\n"
       ";Alice=192.168.1.20,CTRL+ALT+F5\nno equals sign\nB=1.2.3.4\n",
       17891, "WIN+INSERT", "B|"},
      {"a ; later in a line belongs to the value", "[Friends]\nA;b=1.2.3.4\n", 17891, "WIN+INSERT", "A;b|"},
      {"quotes around a [Global] value go", "[Global]\nPort=\"4000\"\nHotkeyPaste='CTRL+Q'\n", 4000, "CTRL+Q",
       ""},
      {"[Friends] before [Global]", "[Friends]\nA=1.2.3.4\n[Global]\nPort=4000\n", 4000, "WIN+INSERT", "A|"},
      {"lines before any section", "Port=4000\nA=1.2.3.4\n[Global]\n", 17891, "WIN+INSERT", ""},
      {"CR, LF and CR LF alike", "[Global]\rPort=4000\r\n[Friends]\nA=1.2.3.4\rB=1.2.3.5\r\rC=1.2.3.6", 4000,
       "WIN+INSERT", "A|B|C|"},
      {"a header without its ]", "[Friends\nA=1.2.3.4\n", 17891, "WIN+INSERT", "A|"},
      {"an empty HotkeyPaste: none", "[Global]\nHotkeyPaste=\n", 17891, "", ""},
      {"the paste text up to its key token", "[Global]\nHotkeyPaste=WIN+INS and more\n", 17891, "WIN+INS",
       ""},
      {"a UTF-16 file",
       std::string("\xFF\xFE[\0F\0r\0i\0e\0n\0d\0s\0]\0\r\0\n\0A\0=\0001\0.\0002\0.\0003\0.\0004\0", 38),
       17891, "WIN+INSERT", "A|"},
  };
  for (const Case& c : kCases) {
    Parsed ini(c.file);
    EXPECT_EQ(ini.value.port, c.port) << c.what;
    EXPECT_STREQ(ini.value.pasteHotkeyText, c.paste) << c.what;
    std::string names;
    for (int32_t i = 0; i < ini.value.friends.count; ++i)
      names += std::string(ini.value.friends.items[i].name) + "|";
    EXPECT_EQ(names, c.friends) << c.what;
  }
}

// A file saved with CR line ends that mixes ANSI and UTF-8 lines: each line keeps its
// own encoding, so names and the passphrase come out as written.
TEST(Configuration, CrOnlyFileMixingAnsiAndUtf8) {
  Parsed ini(
      "[Global]\rSharedKey=K\xC3\xA4tzchen \xF0\x9F\x90\xB1\r[Friends]\rK\xC3\xA4tzchen "
      "\xF0\x9F\x90\xB1=1.2.3.4,F5\r"
      "J\xFCrgen=1.2.3.5\r");
  ASSERT_EQ(ini.value.friends.count, 2);
  EXPECT_STREQ(ini.value.friends.items[0].name, "K\xC3\xA4tzchen \xF0\x9F\x90\xB1");
  EXPECT_STREQ(ini.value.friends.items[1].name, "J\xC3\xBCrgen");
  ASSERT_EQ(ini.value.sharedKey, kKeyGiven);
  EXPECT_EQ(std::string(ini.value.passphrase, ini.value.passphraseSize), "K\xC3\xA4tzchen \xF0\x9F\x90\xB1");
}

TEST(Configuration, GlobalSettings) {
  struct Case {
    const char* global;
    bool friendsOnly, encrypt;
    SharedKeySetting key;
    const char* passphrase;
  } const kCases[] = {
      {"", false, true, kKeyAbsent, nullptr},
      {"AcceptFrom=Friends\nEncrypt=no\n", true, false, kKeyAbsent, nullptr},
      {"AcceptFrom=all\nEncrypt=yes\n", false, true, kKeyAbsent, nullptr},
      {"Encrypt=NO\n", false, false, kKeyAbsent, nullptr},
      {"Encrypt=0\n", false, true, kKeyAbsent, nullptr},  // only "No" turns it off
      {"SharedKey=  two words \n", false, true, kKeyGiven, "two words"},
      {"SharedKey=\" padded \"\n", false, true, kKeyGiven, " padded "},
      {"SharedKey=a=b;c\n", false, true, kKeyGiven, "a=b;c"},
      {"SharedKey=\n", false, true, kKeyBlank, nullptr},
      {"SharedKey=  \t \n", false, true, kKeyBlank, nullptr},
      {"SharedKey=\"\"\n", false, true, kKeyBlank, nullptr},
  };
  for (const Case& c : kCases) {
    Parsed ini(std::string("[Global]\n") + c.global + "[Friends]\nA=1.2.3.4\n");
    EXPECT_EQ(ini.value.acceptFriendsOnly, c.friendsOnly) << c.global;
    EXPECT_EQ(ini.value.encrypt, c.encrypt) << c.global;
    EXPECT_EQ(ini.value.sharedKey, c.key) << c.global;
    EXPECT_EQ(ini.Count(kProblemKeyBlank), c.key == kKeyBlank ? 1 : 0) << c.global;
    if (c.passphrase) {
      EXPECT_EQ(std::string(ini.value.passphrase, ini.value.passphraseSize), c.passphrase);
    } else {
      EXPECT_EQ(ini.value.passphrase, nullptr) << c.global;
    }
  }
}

// CodePage and PasteKeys are read for the programs that use them and are never a problem
// of the file: the Windows program ignores them.
TEST(Configuration, CodePageAndPasteKeys) {
  struct Case {
    const char* global;
    int32_t codePage;
    uint8_t key;  // the virtual key of the paste chord, 0 for none
    uint32_t modifiers;  // with a key
    const char* pasteKeysText;
  } const kCases[] = {
      {"", 1252, 'V', kModControl, "CTRL+V"},
      {"CodePage = 1253\nPasteKeys = CTRL+SHIFT+V\n", 1253, 'V', kModControl | kModShift, "CTRL+SHIFT+V"},
      {"codepage=65001\npastekeys='SHIFT+INSERT'\n", 65001, 0x2D, kModShift, "SHIFT+INSERT"},
      {"CodePage=cp1252\nPasteKeys=CTRL+\n", 0, 0, 0, "CTRL+"},
      {"CodePage=70000\nPasteKeys=\n", 0, 0, 0, ""},
      {"CodePage=-1\n", 0, 'V', kModControl, "CTRL+V"},
  };
  for (const Case& c : kCases) {
    Parsed ini(std::string("[Global]\n") + c.global + "[Friends]\nA=1.2.3.4\n");
    EXPECT_EQ(ini.value.codePage, c.codePage) << c.global;
    EXPECT_EQ(ini.value.pasteKeys.keyCode, c.key) << c.global;
    if (c.key) {
      EXPECT_EQ(ini.value.pasteKeys.modifiers, c.modifiers) << c.global;
    }
    EXPECT_STREQ(ini.value.pasteKeysText, c.pasteKeysText) << c.global;
    EXPECT_EQ(ini.value.problems.count, 0) << c.global;
  }
}

// 1,024 characters are a passphrase, 1,025 are refused whole, never cut; characters, not
// bytes, are counted.
TEST(Configuration, PassphraseLongerThanTheLimitIsRefused) {
  struct Case {
    std::string passphrase;
    SharedKeySetting key;
  } const kCases[] = {
      {std::string(1024, 'x'), kKeyGiven},
      {std::string(1025, 'x'), kKeyTooLong},
      {[] {
         std::string s;
         for (int i = 0; i < 1024; ++i) s += "\xC3\xA4";
         return s;
       }(),
       kKeyGiven},
      {std::string(10240, 'x'), kKeyTooLong},
  };
  for (const Case& c : kCases) {
    Parsed ini("[Global]\nSharedKey=" + c.passphrase + "\n[Friends]\nA=1.2.3.4\n");
    EXPECT_EQ(ini.value.sharedKey, c.key) << c.passphrase.size();
    ASSERT_EQ(ini.value.problems.count, c.key == kKeyTooLong ? 1 : 0);
    if (c.key == kKeyTooLong) {
      EXPECT_EQ(ini.value.problems.items[0].kind, kProblemKeyTooLong);
      EXPECT_EQ(ini.value.problems.items[0].number, c.passphrase.size());
      EXPECT_EQ(ini.value.passphrase, nullptr);
    }
  }
}

// The problems an ini can have by itself, in the order the reader meets them: [Global]
// in the table's order, then each friend's address and hotkey.
TEST(Configuration, ProblemsOfTheFile) {
  Parsed ini(
      "[Friends]\n"
      "Bad=10.0.0.300,CTRL+ALT+F9\n"
      "Foo=10.0.0.2,CTRL+ALT+FOO\n"
      "Twin=10.0.0.3,WIN+INS\n"
      "First=10.0.0.4,ctrl+F1\n"
      "Second=10.0.0.5,ctrl+F1 again\n"
      "Fine=10.0.0.6,SHIFT+ALT+F5\n"
      "[Global]\nHotkeyPaste=WIN+INS\nPort=70000\n");
  struct Expected {
    ConfigProblemKind kind;
    int32_t friendIndex, otherIndex;
    const char* text;
  } const kExpected[] = {
      {kProblemPort, -1, -1, "70000"},
      {kProblemAddress, 0, -1, "10.0.0.300"},
      {kProblemHotkeyText, 1, -1, "CTRL+ALT+FOO"},
      {kProblemHotkeyShared, 2, -1, "WIN+INS"},
      {kProblemHotkeyText, 3, -1, "ctrl+F1"},  // prefixes are upper case: "ctrl+F1" is one token
      {kProblemHotkeyText, 4, -1, "ctrl+F1 again"},
  };
  ASSERT_EQ(ini.value.problems.count, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ini.value.problems.items[i].kind, kExpected[i].kind) << i;
    EXPECT_EQ(ini.value.problems.items[i].friendIndex, kExpected[i].friendIndex) << i;
    EXPECT_EQ(ini.value.problems.items[i].otherIndex, kExpected[i].otherIndex) << i;
    EXPECT_STREQ(ini.value.problems.items[i].text, kExpected[i].text) << i;
  }
  EXPECT_EQ(ini.value.port, 17891);
  const FriendTable& f = ini.value.friends;
  ASSERT_EQ(f.count, 6);
  // A friend keeps its hotkey (a send names its bad address); the others that cannot be
  // had hold no id and show no shortcut.
  const uint16_t ids[] = {0x4330, 0, 0, 0, 0, 0x4335};
  const char* shortcuts[] = {"CTRL+ALT+F9", "", "", "", "", "SHIFT+ALT+F5"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.items[i].hotkeyId, ids[i]) << i;
    EXPECT_STREQ(f.items[i].hotkeyText, shortcuts[i]) << i;
  }
  EXPECT_EQ(f.items[5].hotkey.modifiers, static_cast<uint32_t>(kModShift | kModAlt));
  EXPECT_EQ(f.items[5].hotkey.keyCode, 0x74);

  Parsed shared("[Friends]\nA=1.2.3.4,CTRL+F1\nB=1.2.3.5,CTRL+F1\n");
  ASSERT_EQ(shared.value.problems.count, 1);
  EXPECT_EQ(shared.value.problems.items[0].kind, kProblemHotkeyShared);
  EXPECT_EQ(shared.value.problems.items[0].friendIndex, 1);
  EXPECT_EQ(shared.value.problems.items[0].otherIndex, 0);
}

// No friends: the start-up balloon says how to add them; also without an ini at all.
// An ini that cannot be read lists no friends and refuses every clip: its key is unknown.
TEST(Configuration, NoFriendsAndUnreadableFiles) {
  for (const char* file : {"", "[Global]\nPort=4000\n", "[Friends]\n;Alice=192.168.1.20,CTRL+ALT+F5\n"}) {
    Parsed ini(file);
    EXPECT_EQ(ini.value.friends.count, 0);
    ASSERT_EQ(ini.value.problems.count, 1) << file;
    EXPECT_EQ(ini.value.problems.items[0].kind, kProblemNoFriends) << file;
  }
  Configuration defaults;
  DefaultConfiguration(&defaults);
  EXPECT_EQ(defaults.port, 17891);
  EXPECT_STREQ(defaults.pasteHotkeyText, "WIN+INSERT");
  EXPECT_EQ(defaults.sharedKey, kKeyAbsent);
  EXPECT_EQ(defaults.problems.items[0].kind, kProblemNoFriends);
  ReleaseConfiguration(&defaults);

  Configuration unreadable;
  UnreadableConfiguration(32, "in use", &unreadable);
  EXPECT_EQ(unreadable.sharedKey, kKeyUnreadable);
  ASSERT_EQ(unreadable.problems.count, 1);
  EXPECT_EQ(unreadable.problems.items[0].kind, kProblemIniUnreadable);
  EXPECT_EQ(unreadable.problems.items[0].error, 32u);
  EXPECT_STREQ(unreadable.problems.items[0].text, "in use");
  ReleaseConfiguration(&unreadable);
}

}  // namespace
