// The Linux program's decisions: the command line, the XDG paths and the autostart
// entry, chords on X11, code pages and line breaks, the ini's settings, and the datagrams
// it composes and takes with and without a key.
#include <gtest/gtest.h>
// After GoogleTest: X11's headers define None.
#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/platform_crypto.h"
#include "linux/code_page.h"
#include "linux/command_line.h"
#include "linux/core_adapter.h"
#include "linux/x11_chord.h"
#include "linux/xdg_paths.h"
#include "linux/udp_send.h"
#include "transfer/cipher_record.h"
#include "transfer/recipient_record.h"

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
  EXPECT_NE(AutostartEntryText("/opt/my apps/tess$").find("\nExec=\"/opt/my apps/tess\\$\"\n"),
            std::string::npos);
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
      {1252,
       "a\xFF"
       "b",
       "a?b", true},  // ill-formed UTF-8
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

namespace {

// The address the datagrams below are sent to and arrive on.
const uint32_t kHere = 0x7F000001;

// The settings of an ini's text, with the keys it names in use.
struct Computer {
  LinuxSettings settings;
  SharedKeyUse key;
  std::unique_ptr<Intake> intake{new Intake};
  explicit Computer(const std::string& ini) : settings(ReadSettings(ini)) { key = UseSharedKey(&settings); }
};

bool Holds(const std::vector<uint8_t>& bytes, const std::string& part) {
  std::vector<uint8_t> needle(part.begin(), part.end());
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

}  // namespace

// What a Linux sender composes for each key setting, and what receivers with the same
// key, another key and no key make of it. The vectors and the documented examples of
// the OpenSSL layer are in the platform cryptography test.
TEST(Datagrams, ComposedAsTheKeySaysAndTakenBack) {
  const std::string text = "Κωδικός: hunter2 ✓\n你好 😀";
  const std::string wire = "Κωδικός: hunter2 ✓\r\n你好 😀";
  struct Row {
    const char* global;
    bool encrypted, sealed;
  } rows[] = {
      {"", false, false},
      {"SharedKey=correct horse battery staple\n", true, false},
      {"SharedKey=correct horse battery staple\nEncrypt=No\n", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.global);
    Computer sender(std::string("[Global]\n") + row.global);
    std::vector<uint8_t> datagram;
    size_t size = 0;
    ASSERT_EQ(ComposeDatagram(text, sender.settings, sender.key, kHere, &datagram, &size),
              ComposeResult::kComposed);
    ASSERT_EQ(size, datagram.size());
    EXPECT_EQ(IsEncryptedDatagram(datagram.data(), size), row.encrypted);
    // Encrypted, the capture holds none of the text, in any form.
    EXPECT_EQ(Holds(datagram, "hunter2"), !row.encrypted);
    EXPECT_EQ(Holds(datagram, "你好"), !row.encrypted);
    IncomingText in = ReadClipDatagram(datagram.data(), size);
    EXPECT_EQ(in.hasExtension && in.lastRecordType == kRecordAuthentication, row.sealed);

    Computer same(std::string("[Global]\n") + row.global);
    std::vector<uint8_t> copy = datagram;
    size_t taken = size;
    ASSERT_EQ(AdmitIncoming(same.settings, same.key, same.intake.get(), copy.data(), &taken, -1, kHere,
                            WallClockMs()),
              kAuthAccepted);
    EXPECT_EQ(ClipText(copy.data(), taken, same.settings.codePageName), text);
    if (!row.encrypted && !row.sealed) continue;

    // Taken once: the same datagram again is a replay.
    copy = datagram;
    taken = size;
    EXPECT_EQ(AdmitIncoming(same.settings, same.key, same.intake.get(), copy.data(), &taken, -1, kHere,
                            WallClockMs()),
              kAuthReplayed);
    Computer other("[Global]\nSharedKey=another passphrase\n");
    copy = datagram;
    taken = size;
    EXPECT_EQ(AdmitIncoming(other.settings, other.key, other.intake.get(), copy.data(), &taken, -1, kHere,
                            WallClockMs()),
              kAuthBadTag);
    // A computer without a key takes it as it is and pastes the notice instead of a text.
    Computer keyless("");
    copy = datagram;
    taken = size;
    ASSERT_EQ(
        AdmitIncoming(keyless.settings, keyless.key, keyless.intake.get(), copy.data(), &taken, -1, kHere, 0),
        kAuthAccepted);
    if (row.encrypted) {
      EXPECT_EQ(ClipText(copy.data(), taken, "CP1252"), kEncryptedNotice);
    }
  }
}

// Encrypted, a text has its UTF-8 form alone to fit; a key that cannot be used sends
// nothing, never the text in clear.
TEST(Datagrams, SizesAndKeysThatCannotBeUsed) {
  Computer keyed("[Global]\nSharedKey=correct horse battery staple\n");
  std::vector<uint8_t> datagram;
  size_t size = 0;
  size_t largest = kLargestDatagram -
                   (kEncryptedNoticeLength + kUtf8DatagramOverhead + kRecipientRecordSize + kCipherOverhead);
  EXPECT_EQ(ComposeDatagram(std::string(largest, 'a'), keyed.settings, keyed.key, kHere, &datagram, &size),
            ComposeResult::kComposed);
  EXPECT_EQ(size, kLargestDatagram);
  EXPECT_EQ(
      ComposeDatagram(std::string(largest + 1, 'a'), keyed.settings, keyed.key, kHere, &datagram, &size),
      ComposeResult::kTooLarge);
  EXPECT_EQ(size, kLargestDatagram + 1);

  SharedKeyUse noAes = keyed.key;
  noAes.clipKeyReady = false;
  EXPECT_EQ(ComposeDatagram("secret", keyed.settings, noAes, kHere, &datagram, &size),
            ComposeResult::kKeyUnusable);
  Computer tooLong("[Global]\nSharedKey=" + std::string(1025, 'k') + "\n");
  EXPECT_TRUE(tooLong.key.keyed);
  EXPECT_EQ(ComposeDatagram("secret", tooLong.settings, tooLong.key, kHere, &datagram, &size),
            ComposeResult::kKeyUnusable);
  std::vector<uint8_t> copy = {'a', 0};
  size_t taken = copy.size();
  EXPECT_EQ(
      AdmitIncoming(tooLong.settings, tooLong.key, tooLong.intake.get(), copy.data(), &taken, -1, kHere, 0),
      kAuthNoKey);
}

TEST(Settings, IniValuesAndProblems) {
  LinuxSettings s = ReadSettings(
      "\xEF\xBB\xBF[Global]\nPort = 18000\nPasteKeys=CTRL+SHIFT+V\nCodePage=1253\nAcceptFrom=Friends\n"
      ";SharedKey=commented out\n[Friends]\n;Alice=1.2.3.4,WIN+F5\nΒασίλης=10.0.0.7,WIN+F6\n"
      "Carol=10.0.0.8\nDan=10.0.0.300,WIN+F7\nEve=10.0.0.9,WIN+F6\nFay=10.0.0.10,\n");
  EXPECT_EQ(s.config->port, 18000);
  EXPECT_EQ(s.pasteKeys.keyCode, 'V');
  EXPECT_EQ(s.pasteKeys.modifiers, kModControl | kModShift);
  EXPECT_EQ(s.codePageName, "CP1253");
  EXPECT_TRUE(s.config->acceptFriendsOnly);
  EXPECT_EQ(s.config->sharedKey, kKeyAbsent);
  ASSERT_EQ(s.friendCount(), 5);
  EXPECT_STREQ(s.friendAt(0).name, "Βασίλης");
  EXPECT_EQ(s.friendAt(0).address, 0x0A000007u);
  EXPECT_EQ(s.friendAt(0).reach, kReachSendable);
  EXPECT_STREQ(s.friendAt(0).hotkeyText, "WIN+F6");
  EXPECT_EQ(s.friendAt(1).reach, kReachReceiveOnly);  // no comma: can only send to you
  EXPECT_EQ(s.friendAt(2).reach, kReachBadAddress);   // 300 is no address: never sent to
  EXPECT_STREQ(s.friendAt(3).hotkeyText, "");         // Βασίλης holds WIN+F6 already
  EXPECT_EQ(s.friendAt(4).reach, kReachSendable);
  EXPECT_EQ(s.config->problems.count, 2);
  EXPECT_TRUE(s.otherProblems.empty());
  EXPECT_EQ(FindFriend(s, "Carol"), 1);
  EXPECT_EQ(FindFriend(s, "carol"), -1);
  // Dan's address is no address, never another computer's.
  SendOutcome toDan = SendClip(-1, s, SharedKeyUse(), 2, "text");
  EXPECT_FALSE(toDan.sent);
  EXPECT_EQ(toDan.failure, kSendBadAddress);

  LinuxSettings bad = ReadSettings("[Global]\nPort=0\nCodePage=12345\nPasteKeys=CTRL+\n");
  EXPECT_EQ(bad.config->port, kDefaultPort);
  EXPECT_EQ(bad.codePageName, "CP1252");
  EXPECT_EQ(bad.pasteKeys.keyCode, 'V');
  EXPECT_EQ(bad.otherProblems.size(), 2u);
  EXPECT_NE(ProblemsText(bad).find("Port=0"), std::string::npos);
  EXPECT_NE(ProblemsText(bad).find("PasteKeys=CTRL+ "), std::string::npos);

  // A file that cannot be read: its key is unknown, so nothing is sent or taken.
  LinuxSettings unreadable = UnreadableSettings(EACCES, "Permission denied");
  EXPECT_EQ(unreadable.config->sharedKey, kKeyUnreadable);
  EXPECT_TRUE(UseSharedKey(&unreadable).keyed);
  EXPECT_NE(ProblemsText(unreadable).find("Permission denied"), std::string::npos);
}
