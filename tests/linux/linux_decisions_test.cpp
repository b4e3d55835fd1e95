// The Linux program's decisions: the command line, the XDG paths and the autostart
// entry, chords on X11, code pages and line breaks, and the OpenSSL layer against the
// shared-key example of docs/wire.md.
#include <gtest/gtest.h>
// After GoogleTest: X11's headers define None.
#include <X11/X.h>
#include <X11/keysym.h>

#include <cstring>

#include "base/platform_crypto.h"
#include "linux/code_page.h"
#include "linux/command_line.h"
#include "linux/core_adapter.h"
#include "linux/x11_chord.h"
#include "linux/xdg_paths.h"
#include "transfer/auth_record.h"

TEST(CommandLine, Table) {
  struct Row {
    std::vector<std::string> args;
    CommandKind kind;
    std::string name, config;
    bool bad;
  } rows[] = {
      {{}, CommandKind::kRun, "", "", false},
      {{"--config", "/x.ini"}, CommandKind::kRun, "", "/x.ini", false},
      {{"send", "Bob"}, CommandKind::kSendSelection, "Bob", "", false},
      {{"send", "Bob", "--clipboard"}, CommandKind::kSendClipboard, "Bob", "", false},
      {{"send", "Printer room", "-", "--config=/y"}, CommandKind::kSendStdin, "Printer room", "/y", false},
      {{"paste"}, CommandKind::kPaste, "", "", false},
      {{"paste", "--print"}, CommandKind::kPastePrint, "", "", false},
      {{"quit"}, CommandKind::kQuit, "", "", false},
      {{"send"}, CommandKind::kRun, "", "", true},
      {{"send", "Bob", "-", "extra"}, CommandKind::kRun, "", "", true},
      {{"send", "Bob", "--print"}, CommandKind::kRun, "", "", true},
      {{"paste", "--clipboard"}, CommandKind::kRun, "", "", true},
      {{"quit", "now"}, CommandKind::kRun, "", "", true},
      {{"--config"}, CommandKind::kRun, "", "", true},
      {{"--config="}, CommandKind::kRun, "", "", true},
      {{"sned", "Bob"}, CommandKind::kRun, "", "", true},
  };
  for (const Row& row : rows) {
    CommandLine line = ParseCommandLine(row.args);
    std::string what = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(!line.error.empty(), row.bad) << what;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << what;
    if (row.bad) continue;
    EXPECT_EQ(line.kind, row.kind) << what;
    EXPECT_EQ(line.friendName, row.name) << what;
    EXPECT_EQ(line.configFile, row.config) << what;
  }
}

TEST(XdgPaths, IniAutostartAndSocketFolder) {
  XdgEnvironment env;
  env.home = "/home/u";
  env.uid = 1000;
  EXPECT_EQ(IniPath(env, ""), "/home/u/.config/tessaloranth/Tessaloranth.ini");
  EXPECT_EQ(IniPath(env, "my.ini"), "my.ini");
  EXPECT_EQ(AutostartPath(env), "/home/u/.config/autostart/tessaloranth.desktop");
  EXPECT_EQ(CommandFolder(env), "/tmp/tessaloranth-1000");
  env.configHome = "relative/is/ignored";
  env.runtimeDir = "relative";
  EXPECT_EQ(IniPath(env, ""), "/home/u/.config/tessaloranth/Tessaloranth.ini");
  EXPECT_EQ(CommandFolder(env), "/tmp/tessaloranth-1000");
  env.configHome = "/cfg";
  env.runtimeDir = "/run/user/1000";
  EXPECT_EQ(IniPath(env, ""), "/cfg/tessaloranth/Tessaloranth.ini");
  EXPECT_EQ(AutostartPath(env), "/cfg/autostart/tessaloranth.desktop");
  EXPECT_EQ(CommandFolder(env), "/run/user/1000/tessaloranth");
}

TEST(XdgPaths, AutostartEntryQuotesAPathWithBlanks) {
  std::string plain = AutostartEntryText("/usr/bin/tessaloranth");
  EXPECT_EQ(plain.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  EXPECT_NE(plain.find("\nExec=/usr/bin/tessaloranth\n"), std::string::npos);
  EXPECT_NE(AutostartEntryText("/opt/my apps/tess$").find("\nExec=\"/opt/my apps/tess\\$\"\n"), std::string::npos);
  EXPECT_FALSE(ReadableByOthers(0600));
  EXPECT_TRUE(ReadableByOthers(0640));
  EXPECT_TRUE(ReadableByOthers(0604));
}

TEST(X11Chord, KeysymsOfTheKeyNames) {
  struct Row {
    const char* text;
    unsigned long keysym;
    unsigned mask;  // with Super on Mod4
  } rows[] = {
      {"WIN+INSERT", XK_Insert, Mod4Mask},
      {"CTRL+ALT+F5", XK_F5, ControlMask | Mod1Mask},
      {"SHIFT+ALT+F24", XK_F24, ShiftMask | Mod1Mask},
      {"CTRL+Q", XK_q, ControlMask},
      {"ALT+'+'", XK_KP_Add, Mod1Mask},
      {"Num7", XK_KP_7, 0},
      {"WIN+PgDn", XK_Next, Mod4Mask},
      {"CTRL+SHIFT+V", XK_v, ControlMask | ShiftMask},
      {"Esc", XK_Escape, 0},
      {"WIN+9", XK_9, Mod4Mask},
  };
  for (const Row& row : rows) {
    std::vector<char> text(row.text, row.text + std::strlen(row.text) + 1);
    char* cursor = text.data();
    HotkeySpec spec = ParseHotkeyText(&cursor);
    EXPECT_EQ(KeysymForKeyCode(spec.keyCode), row.keysym) << row.text;
    EXPECT_EQ(X11ModifierMask(spec.modifiers, Mod4Mask), row.mask) << row.text;
  }
  EXPECT_EQ(KeysymForKeyCode(0), 0u);
  EXPECT_EQ(X11ModifierMask(kModWin, Mod3Mask), unsigned(Mod3Mask));
}

TEST(X11Chord, GrabsCoverNumLockAndCapsLock) {
  std::vector<unsigned> with = LockVariants(ControlMask, Mod2Mask);
  std::vector<unsigned> expected = {ControlMask, ControlMask | LockMask, ControlMask | Mod2Mask,
                                    ControlMask | Mod2Mask | LockMask};
  EXPECT_EQ(with, expected);
  // A keyboard without Num Lock: Caps Lock alone.
  EXPECT_EQ(LockVariants(0, 0), (std::vector<unsigned>{0, LockMask}));
  // An event's state compares without the locks and the mouse buttons.
  EXPECT_EQ(ChordModifiers(ControlMask | LockMask | Mod2Mask | Button1Mask, Mod2Mask), unsigned(ControlMask));
  EXPECT_EQ(ChordModifiers(Mod4Mask | Mod2Mask, 0), unsigned(Mod4Mask | Mod2Mask));
}

TEST(CodePage, AnsiRenderingAsWindowsMakesIt) {
  struct Row {
    int codePage;
    const char* utf8;
    const char* ansi;
    bool lossy;
  } rows[] = {
      {1252, "abc", "abc", false},
      {1252, "café €", "caf\xE9 \x80", false},
      {1252, "Δ", "?", true},
      {1252, "你好", "??", true},
      {1252, "\xF0\x9F\x98\x80", "??", true},  // outside the BMP: two halves on Windows
      {1252, "a\xFF" "b", "a?b", true},         // ill-formed UTF-8
      {1253, "Δ€", "\xC4\x80", false},
      {1251, "Ж", "\xC6", false},
      {932, "你", "?", true},
      {932, "日本", "\x93\xFA\x96\x7B", false},
  };
  for (const Row& row : rows) {
    std::string name = CodePageName(row.codePage);
    ASSERT_FALSE(name.empty()) << row.codePage;
    bool lossy = false;
    EXPECT_EQ(EncodeAnsi(name, row.utf8, &lossy), row.ansi) << row.utf8;
    EXPECT_EQ(lossy, row.lossy) << row.utf8;
    if (!row.lossy) {
      std::string ansi = row.ansi;
      EXPECT_EQ(DecodeAnsi(name, reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size()), row.utf8);
    }
  }
  EXPECT_EQ(CodePageName(99999), "");
  EXPECT_EQ(CodePageName(0), "");
  // A byte that begins no character of the code page becomes U+FFFD.
  const uint8_t bytes[] = {'a', 'b', 0x81};  // a lead byte without its second byte
  EXPECT_EQ(DecodeAnsi("CP932", bytes, 3), "ab\xEF\xBF\xBD");
}

TEST(CodePage, LineBreaks) {
  struct Row {
    const char *lf, *wire;
  } rows[] = {{"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"a\rb", "a\rb"}, {"", ""}};
  for (const Row& row : rows) EXPECT_EQ(ToWireLineBreaks(row.lf), row.wire) << row.lf;
  EXPECT_EQ(ToLinuxLineBreaks("a\r\nb\r\n"), "a\nb\n");
  EXPECT_EQ(ToLinuxLineBreaks("a\rb"), "a\rb");
}

// The example of docs/wire.md: the key of the passphrase and the sealed datagram, byte
// for byte, through OpenSSL.
TEST(OpenSslCrypto, SharedKeyExampleOfTheWireDocument) {
  const char passphrase[] = "correct horse battery staple";
  uint8_t key[kSharedKeySize];
  ASSERT_TRUE(DeriveSharedKey(reinterpret_cast<const uint8_t*>(passphrase), std::strlen(passphrase), key));
  const uint8_t expectedKey[32] = {0x1c, 0x4d, 0xd6, 0x64, 0x41, 0xa7, 0xda, 0x1a, 0x7f, 0x0f, 0x2a,
                                   0x09, 0x29, 0xc9, 0x23, 0x44, 0x87, 0x37, 0xbc, 0xa5, 0x1e, 0x31,
                                   0xfb, 0x71, 0x47, 0x0d, 0xf0, 0x59, 0x03, 0x2f, 0xfc, 0xc4};
  EXPECT_EQ(0, std::memcmp(key, expectedKey, 32));

  std::vector<uint8_t> datagram = {0x48, 0x69, 0x20, 0x3F, 0x00, 0x54, 0x53, 0x58, 0x31, 0x01, 0x06,
                                   0x00, 0x00, 0x00, 0x48, 0x69, 0x20, 0xE2, 0x9C, 0x93};
  size_t size = datagram.size();
  datagram.resize(128);
  const uint8_t nonce[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  AuthSeal seal = {PlatformHmacSha256, key, sizeof key, 1700000000000ull, nonce};
  ASSERT_EQ(SealDatagram(datagram.data(), size, datagram.size(), seal), 73u);
  const uint8_t tag[32] = {0xA0, 0xD4, 0x2D, 0xBA, 0x36, 0xAA, 0x1A, 0x61, 0xE5, 0xE0, 0x20,
                           0xBF, 0x7D, 0xF2, 0x85, 0x0F, 0xD3, 0xF6, 0xFA, 0x8C, 0x76, 0x4E,
                           0x5B, 0x4B, 0x65, 0x74, 0x2A, 0x4A, 0x49, 0xF0, 0xB6, 0x39};
  EXPECT_EQ(0, std::memcmp(datagram.data() + 41, tag, 32));

  // The same clip composed and sealed by the program is taken by a receiver with the
  // key, and its text read back.
  LinuxSettings settings = ReadSettings("[Global]\nSharedKey=correct horse battery staple\n");
  SharedKeyUse use = DeriveKey(settings.passphrase);
  std::vector<uint8_t> composed;
  ASSERT_EQ(ComposeDatagram("Hi ✓\nok", settings.codePageName, use, &composed, &size), ComposeResult::kComposed);
  EXPECT_TRUE(AdmitIncoming(settings, use, composed.data(), &size, -1, WallClockMs()));
  EXPECT_EQ(ClipText(composed.data(), size, settings.codePageName), "Hi ✓\nok");
}

TEST(Settings, IniValuesAndProblems) {
  LinuxSettings s = ReadSettings(
      "\xEF\xBB\xBF[Global]\nPort = 18000\nPasteKeys=CTRL+SHIFT+V\nCodePage=1253\nAcceptFrom=Friends\n"
      ";SharedKey=commented out\n[Friends]\n;Alice=1.2.3.4,WIN+F5\nΒασίλης=10.0.0.7,WIN+F6\n"
      "Carol=10.0.0.8\nDan=10.0.0.300,WIN+F7\nEve=10.0.0.9,WIN+F6\nFay=10.0.0.10,\n");
  EXPECT_EQ(s.port, 18000);
  EXPECT_EQ(s.pasteKeys.keyCode, 'V');
  EXPECT_EQ(s.pasteKeys.modifiers, kModControl | kModShift);
  EXPECT_EQ(s.codePageName, "CP1253");
  EXPECT_TRUE(s.friendsOnly);
  EXPECT_TRUE(s.passphrase.empty());
  ASSERT_EQ(s.friends.size(), 5u);
  EXPECT_EQ(s.friends[0].name, "Βασίλης");
  EXPECT_EQ(s.friends[0].address, 0x0A000007u);
  EXPECT_TRUE(s.friends[0].canSend);
  EXPECT_EQ(s.friends[0].hotkeyText, "WIN+F6");
  EXPECT_FALSE(s.friends[1].canSend);  // no comma: can only send to you
  EXPECT_FALSE(s.friends[2].canSend);  // 300 is no address: never sent to
  EXPECT_TRUE(s.friends[3].hotkeyText.empty());  // Βασίλης holds WIN+F6 already
  EXPECT_TRUE(s.friends[4].canSend);
  EXPECT_EQ(s.problems.count, 2);
  EXPECT_EQ(FindFriend(s, "Carol"), 1);
  EXPECT_EQ(FindFriend(s, "carol"), -1);
  EXPECT_EQ(FindFriendByAddress(s, 0x0A000008u), 1);

  LinuxSettings bad = ReadSettings("[Global]\nPort=0\nCodePage=12345\nPasteKeys=CTRL+\n");
  EXPECT_EQ(bad.port, kDefaultPort);
  EXPECT_EQ(bad.codePageName, "CP1252");
  EXPECT_EQ(bad.pasteKeysText, "CTRL+V");
  EXPECT_EQ(bad.otherProblems.size(), 2u);
  EXPECT_NE(ProblemsText(bad).find("Port=0"), std::string::npos);
}
