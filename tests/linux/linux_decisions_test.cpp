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
#include "transfer/clip_queue.h"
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
  explicit Computer(const std::string& ini) : settings(ReadSettings(ini)) {
    key = UseSharedKey(&settings);
    StartIntake(intake.get(), 0, 0);
  }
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

namespace {

const uint32_t kBob = 0x0A000002;       // 10.0.0.2, a friend of the receivers below
const uint32_t kStranger = 0x0A090909;  // 10.9.9.9, no one's friend

const uint16_t kSendPort = 40000;  // the port of the sender's send socket

// The datagram sender composes for text, as it would send it here; with ask, asking for
// a receipt.
std::vector<uint8_t> DatagramFrom(const Computer& sender, const std::string& text,
                                  ReceiptAsk* ask = nullptr) {
  std::vector<uint8_t> datagram;
  size_t size = 0;
  EXPECT_EQ(ComposeDatagram(text, sender.settings, sender.key, kHere, &datagram, &size, ask),
            ComposeResult::kComposed);
  return datagram;
}

// A copy of datagram, from address, received now (tickMs on the monotonic clock).
Reception Receive(Computer* receiver, std::vector<uint8_t> datagram, uint32_t from,
                  uint64_t nowMs = WallClockMs(), uint64_t tickMs = 0) {
  return ReceiveDatagram(receiver->settings, receiver->key, receiver->intake.get(), datagram.data(),
                         datagram.size(), DatagramSource{from, kSendPort, kHere}, nowMs, tickMs);
}

// The refusals counted since before, as the tip shows them alone.
std::string TipOfRefusalsSince(const LinuxSettings& settings, const HandOverSnapshot& before) {
  HandOverSnapshot after = {}, since = {};
  PeekHandOverCounts(&after);
  for (int reason = 0; reason < kRefusalReasonCount; ++reason)
    since.refused[reason] = after.refused[reason] - before.refused[reason];
  return TipText(settings, "", since, 0);
}

}  // namespace

// Each datagram a receiver refuses is counted under its reason, and the tip names the
// reason in the words the Windows program uses; a datagram taken once and sent again is
// a replay, never a second clip.
TEST(Reception, RefusalsCountedByReasonInTheTip) {
  const std::string keyA = "[Global]\nSharedKey=correct horse battery staple\n";
  const std::string keyB = "[Global]\nSharedKey=another passphrase\n";
  const std::string friends = "[Friends]\nBob=10.0.0.2,\n";
  const uint64_t kTenMinutes = 10 * 60 * 1000;
  struct Row {
    std::string receiver, sender;
    uint32_t from;
    uint64_t late;    // how much later than the sender's clock the receiver's reads
    bool twice;       // the same datagram comes again after it was taken
    const char* tip;  // the tip of the refusal; nullptr: taken and queued
  } rows[] = {
      {keyA + friends, keyA, kBob, 0, false, nullptr},
      {keyA + friends, keyB, kBob, 0, false, "1 clip refused: wrong shared key"},
      {keyA + friends, keyB + "Encrypt=No\n", kBob, 0, false, "1 clip refused: wrong shared key"},
      {keyA + friends, "", kBob, 0, false, "1 clip refused: sender has no SharedKey"},
      {keyA + friends, keyA, kBob, kTenMinutes, false, "1 clip refused: sender's clock is off"},
      {keyA + friends, keyA, kBob, 0, true, "1 clip refused: replayed (sent twice)"},
      {keyA + "Encrypt=No\n" + friends, keyA + "Encrypt=No\n", kBob, 0, true,
       "1 clip refused: replayed (sent twice)"},
      {"[Global]\nAcceptFrom=Friends\n" + friends, "", kStranger, 0, false, "1 clip refused: unknown sender"},
      {"[Global]\nAcceptFrom=Friends\n" + friends, "", kBob, 0, false, nullptr},
      {"[Global]\nSharedKey=" + std::string(1025, 'k') + "\n", "", kBob, 0, false,
       "1 clip refused: your SharedKey is unusable"},
  };
  ReleasePendingClips();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.receiver.substr(0, 40) + " from " + row.sender.substr(0, 40) +
                 (row.twice ? " twice" : ""));
    Computer receiver(row.receiver), sender(row.sender);
    std::vector<uint8_t> datagram = DatagramFrom(sender, "Καλημέρα\n");
    HandOverSnapshot before = {};
    PeekHandOverCounts(&before);
    Reception first = Receive(&receiver, datagram, row.from, WallClockMs() + row.late);
    bool queuedFirst = !row.tip || row.twice;
    EXPECT_EQ(first.queued, queuedFirst);
    EXPECT_EQ(first.refused, !queuedFirst);
    if (queuedFirst) {
      EXPECT_EQ(first.text, "Καλημέρα\n");
      EXPECT_EQ(first.sender, row.from == kBob ? 0 : -1);
    }
    if (row.twice) {
      Reception again = Receive(&receiver, datagram, row.from);
      EXPECT_TRUE(again.refused);
      EXPECT_FALSE(again.queued);
    }
    EXPECT_EQ(CountPendingClips(), queuedFirst ? 1u : 0u);
    EXPECT_EQ(TipOfRefusalsSince(receiver.settings, before), row.tip ? row.tip : "TessaLoranth");
    ReleasePendingClips();
  }
}

// Clips from addresses that are no friend's take at most a tenth of the queue; beyond
// that they are refused as by a full queue, and a friend's clip still finds room. A paste
// that makes room clears the count.
TEST(Reception, StrangersShareOfTheQueue) {
  Computer receiver("[Friends]\nBob=10.0.0.2,\n");
  Computer sender("");
  const std::vector<uint8_t> datagram = DatagramFrom(sender, "hello");
  ReleasePendingClips();
  auto receive = [&](uint32_t from) { return Receive(&receiver, datagram, from); };
  for (uint32_t i = 0; i < kMaxStrangerClips; ++i) ASSERT_TRUE(receive(kStranger + i).queued) << i;
  HandOverSnapshot before = {};
  PeekHandOverCounts(&before);
  Reception over = receive(kStranger);
  EXPECT_FALSE(over.queued);
  EXPECT_TRUE(over.refused);
  EXPECT_EQ(TipOfRefusalsSince(receiver.settings, before), "Queue full: 1 clip refused");
  EXPECT_TRUE(receive(kBob).queued);
  EXPECT_EQ(CountPendingClips(), kMaxStrangerClips + 1);

  HandOverSnapshot full = {};
  PeekHandOverCounts(&full);
  EXPECT_EQ(full.refused[kRefusedQueueFull], 1u);
  EXPECT_EQ(HandOverOldestClip([](const uint8_t*, int32_t, void*) { return true; }, nullptr), kHandedOver);
  HandOverSnapshot afterPaste = {};
  PeekHandOverCounts(&afterPaste);
  EXPECT_EQ(afterPaste.refused[kRefusedQueueFull], 0u);
  EXPECT_EQ(afterPaste.clipsWaiting, kMaxStrangerClips);
  ReleasePendingClips();
}

// The tip leads with the port that could not be bound: nothing is received.
TEST(Reception, TipNamesThePortNotBound) {
  Computer receiver("[Global]\nPort=17900\n");
  HandOverSnapshot none = {};
  EXPECT_EQ(TipText(receiver.settings, "", none, 17900).rfind("Nothing is received: port 17900", 0), 0u);
}

// A clip asking for a receipt is answered once queued, and a copy of it is answered again
// and never queued twice; the receipt confirms the clip at its sender, tagged with the key
// when there is one, and is never larger than the request.
TEST(Receipts, AnsweredOnceQueuedAndConfirmTheClip) {
  const std::string friends = "[Friends]\nBob=10.0.0.2,\n";
  const std::string here = "[Friends]\nHere=127.0.0.1,\n";
  ASSERT_TRUE(StartPlatformCrypto());  // request ids are random
  for (std::string global : {std::string(""), std::string("SharedKey=correct horse battery staple\n"),
                             std::string("SharedKey=correct horse battery staple\nEncrypt=No\n")}) {
    SCOPED_TRACE(global);
    Computer sender("[Global]\n" + global + here),
        receiver("[Global]\nAcceptFrom=Friends\n" + global + friends);
    ReceiptSender receipts;
    receipts.start(sender.settings);
    ReceiptAsk ask;
    ask.ask = true;
    std::vector<uint8_t> datagram = DatagramFrom(sender, "hello", &ask);
    ASSERT_TRUE(ask.ask);
    WaitForReceipt(&receipts, sender.settings, ask.id, 0, datagram, 1000);
    ReleasePendingClips();

    Reception first = Receive(&receiver, datagram, kBob);
    EXPECT_TRUE(first.queued);
    EXPECT_EQ(first.receipt.size(), global.empty() ? kReceiptSize : kKeyedReceiptSize);
    Reception copy = Receive(&receiver, datagram, kBob);
    EXPECT_FALSE(copy.queued);
    EXPECT_FALSE(copy.refused);
    EXPECT_EQ(copy.receipt, first.receipt);
    EXPECT_EQ(CountPendingClips(), 1u);
    // With a key, the same datagram from another port is a replay: refused, unanswered.
    Reception elsewhere = ReceiveDatagram(receiver.settings, receiver.key, receiver.intake.get(),
                                          std::vector<uint8_t>(datagram).data(), datagram.size(),
                                          DatagramSource{kBob, kSendPort + 1, kHere}, WallClockMs(), 0);
    if (!global.empty()) {
      EXPECT_TRUE(elsewhere.refused && elsewhere.receipt.empty());
    }
    ReleasePendingClips();

    // Only from the friend's address and the receiving port, and only once.
    const uint16_t port = static_cast<uint16_t>(sender.settings.config->port);
    const std::vector<uint8_t>& receipt = first.receipt;
    EXPECT_FALSE(TakeReceiptDatagram(&receipts, sender.settings, sender.key, receipt.data(), receipt.size(),
                                     kStranger, port, 1100));
    EXPECT_TRUE(TakeReceiptDatagram(&receipts, sender.settings, sender.key, receipt.data(), receipt.size(),
                                    kHere, port, 1100));
    EXPECT_FALSE(TakeReceiptDatagram(&receipts, sender.settings, sender.key, receipt.data(), receipt.size(),
                                     kHere, port, 1100));
    HandOverSnapshot none = {};
    EXPECT_NE(TipText(sender.settings, "", none, 0, &receipts).find("Sent to Here at "), std::string::npos);
  }
}

// What gets no receipt: a refused datagram, a request whose source is the receiving port,
// a receipt sent to the receiving port (never a clip either), and receipts beyond the
// budget. A receipt without the key's tag, or tagged with another key, confirms nothing.
TEST(Receipts, NeitherAnsweredNorTaken) {
  const std::string keyA = "[Global]\nSharedKey=correct horse battery staple\n";
  const std::string friends = "[Friends]\nBob=10.0.0.2,\nHere=127.0.0.1,\n";
  ASSERT_TRUE(StartPlatformCrypto());
  ReceiptAsk ask;
  ask.ask = true;
  ReleasePendingClips();

  Computer keyless(""), friendsOnly("[Global]\nAcceptFrom=Friends\n" + friends);
  Computer keyed(keyA + friends), otherKey("[Global]\nSharedKey=another passphrase\n" + friends);
  std::vector<uint8_t> plain = DatagramFrom(keyless, "hello", &ask);
  std::vector<uint8_t> sealed = DatagramFrom(otherKey, "hello", &ask);
  Reception stranger = Receive(&friendsOnly, plain, kStranger);
  EXPECT_TRUE(stranger.refused);
  EXPECT_TRUE(stranger.receipt.empty());
  Reception wrongKey = Receive(&keyed, sealed, kBob);
  EXPECT_TRUE(wrongKey.refused);
  EXPECT_TRUE(wrongKey.receipt.empty());
  std::vector<uint8_t> toPort = plain;
  Reception fromReceivingPort = ReceiveDatagram(
      keyless.settings, keyless.key, keyless.intake.get(), toPort.data(), toPort.size(),
      DatagramSource{kBob, static_cast<uint16_t>(keyless.settings.config->port), kHere}, WallClockMs(), 0);
  EXPECT_TRUE(fromReceivingPort.queued);
  EXPECT_TRUE(fromReceivingPort.receipt.empty());
  uint8_t id[kRequestIdSize] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> receipt(kKeyedReceiptSize);
  receipt.resize(BuildReceipt(receipt.data(), id, nullptr, nullptr, 0));
  Reception strayReceipt = Receive(&keyless, receipt, kBob);
  EXPECT_FALSE(strayReceipt.queued || strayReceipt.refused || !strayReceipt.receipt.empty());
  ReleasePendingClips();

  // A flood of requests gets the budget's burst of receipts at once, then one more as
  // the budget refills.
  Computer flooded("");
  uint32_t answered = 0;
  for (uint32_t i = 0; i < 2 * kReceiptBurst; ++i) {
    ReceiptAsk each;
    each.ask = true;
    answered += Receive(&flooded, DatagramFrom(keyless, "x", &each), kBob).receipt.empty() ? 0 : 1;
  }
  EXPECT_EQ(answered, kReceiptBurst);
  EXPECT_FALSE(
      Receive(&flooded, DatagramFrom(keyless, "x", &ask), kBob, WallClockMs(), 1000 / kReceiptsPerSecond)
          .receipt.empty());
  ReleasePendingClips();

  // At a keyed sender: a receipt untagged, or tagged with another key, confirms nothing.
  Computer sender(keyA + "[Friends]\nHere=127.0.0.1,\n");
  ReceiptSender receipts;
  receipts.start(sender.settings);
  WaitForReceipt(&receipts, sender.settings, id, 0, {1, 2, 3}, 0);
  std::vector<uint8_t> forged(kKeyedReceiptSize);
  forged.resize(
      BuildReceipt(forged.data(), id, PlatformHmacSha256, otherKey.key.key, sizeof otherKey.key.key));
  const uint16_t port = static_cast<uint16_t>(sender.settings.config->port);
  EXPECT_FALSE(TakeReceiptDatagram(&receipts, sender.settings, sender.key, receipt.data(), receipt.size(),
                                   kHere, port, 10));
  EXPECT_FALSE(TakeReceiptDatagram(&receipts, sender.settings, sender.key, forged.data(), forged.size(),
                                   kHere, port, 10));
  EXPECT_EQ(NextReceiptStepIn(receipts, 10), static_cast<int64_t>(kReceiptWaitMs - 10));
}

// A friend who never confirmed gets no copies (an older version would paste each) and one
// notice worded for both cases, then silence; once it has confirmed, an unconfirmed clip
// is sent again after 250, 500 and 1,000 ms and then reported as not delivered. The tip
// counts the clips not confirmed.
TEST(Receipts, ResendsAndNoticesOnAFakeClock) {
  Computer sender("[Friends]\nBob=10.0.0.2,\n");
  ReceiptSender receipts;
  receipts.start(sender.settings);
  const uint8_t id1[kRequestIdSize] = {1}, id2[kRequestIdSize] = {2}, id3[kRequestIdSize] = {3};
  const std::vector<uint8_t> datagram = {'h', 'i'};
  auto stepsAt = [&](uint64_t tick) {
    std::string out;
    for (const ReceiptStep& step : DueReceiptSteps(&receipts, sender.settings, tick))
      out += step.resend.empty() ? "[" + step.notice.substr(0, 20) + "]" : "resend ";
    return out;
  };

  WaitForReceipt(&receipts, sender.settings, id1, 0, datagram, 0);
  EXPECT_EQ(stepsAt(kReceiptWaitMs - 1), "");
  EXPECT_EQ(stepsAt(kReceiptWaitMs), "[No receipt from Bob ]");
  WaitForReceipt(&receipts, sender.settings, id2, 0, datagram, 10000);
  EXPECT_EQ(stepsAt(10000 + kReceiptWaitMs), "[]");  // said once already

  // Bob confirms a clip: from then on a silent clip is sent again, then reported.
  WaitForReceipt(&receipts, sender.settings, id3, 0, datagram, 20000);
  uint8_t receipt[kKeyedReceiptSize];
  size_t size = BuildReceipt(receipt, id3, nullptr, nullptr, 0);
  ASSERT_TRUE(TakeReceiptDatagram(&receipts, sender.settings, sender.key, receipt, size, kBob,
                                  static_cast<uint16_t>(sender.settings.config->port), 20040));
  WaitForReceipt(&receipts, sender.settings, id1, 0, datagram, 30000);
  std::string steps;
  for (uint64_t t = 30000; t <= 30000 + kReceiptWaitMs; t += 50) steps += stepsAt(t);
  EXPECT_EQ(steps, "resend resend resend [Not delivered to Bob]");
  EXPECT_EQ(NextReceiptStepIn(receipts, 40000), -1);
  HandOverSnapshot none = {};
  EXPECT_NE(TipText(sender.settings, "", none, 0, &receipts).find("3 clips not confirmed"),
            std::string::npos);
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
