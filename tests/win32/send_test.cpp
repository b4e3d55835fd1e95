// Sending the clipboard to a friend over loopback, and the Ctrl chord.
#include "transfer/sockets.h"
#include "transfer/send.h"

#include "base/platform_crypto.h"
#include "transfer/auth_record.h"
#include "transfer/cipher_record.h"
#include "transfer/recipient_record.h"

#include <process.h>

#include <thread>

#include "transfer/chord.h"
#include "tray/notify.h"
#include "transfer_fixture.h"

namespace {

using fixture::KeyEvent;

TEST(ChordInputs, ReleaseHeldModifiersTypeCtrlAndLetterThenPressThemAgain) {
  struct Case {
    std::vector<WORD> held;
    WORD letter;
  } cases[] = {
      {{}, 'C'},
      {{VK_LSHIFT}, 'C'},              // Shift alone opens nothing: no mask key
      {{VK_LWIN}, 'V'},                // WIN+INSERT still held when the paste chord goes out
      {{VK_LMENU, VK_LCONTROL}, 'C'},  // CTRL+ALT+F5: Ctrl is not released, but pressed again
      {{VK_LSHIFT, VK_RSHIFT, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN}, 'V'},
  };
  for (const Case& c : cases) {
    INPUT records[kMaxChordInputs];
    UINT n = FillChordInputs(records, c.letter, c.held.data(), static_cast<UINT>(c.held.size()));
    struct Expected {
      WORD key;
      DWORD flags;
    };
    std::vector<Expected> expected;
    bool masked = false;
    for (WORD key : c.held) masked |= key == VK_LMENU || key == VK_RMENU || key == VK_LWIN || key == VK_RWIN;
    auto extended = [](WORD key) {
      return key == VK_RMENU || key == VK_LWIN || key == VK_RWIN ? DWORD(KEYEVENTF_EXTENDEDKEY) : 0u;
    };
    auto mask = [&] {  // an unassigned key, so that no release is a lone Alt or Windows key
      if (!masked) return;
      expected.push_back({0xE8, 0});
      expected.push_back({0xE8, KEYEVENTF_KEYUP});
    };
    mask();
    for (WORD key : c.held)
      if (key != VK_LCONTROL) expected.push_back({key, KEYEVENTF_KEYUP | extended(key)});
    expected.push_back({VK_CONTROL, 0});
    expected.push_back({c.letter, 0});
    expected.push_back({VK_CONTROL, KEYEVENTF_KEYUP});
    expected.push_back({c.letter, KEYEVENTF_KEYUP});
    for (WORD key : c.held) expected.push_back({key, extended(key)});
    mask();
    ASSERT_EQ(n, expected.size());
    for (UINT i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "record " << i << " of " << n);
      EXPECT_EQ(records[i].type, static_cast<DWORD>(INPUT_KEYBOARD));
      EXPECT_EQ(records[i].ki.wVk, expected[i].key);
      EXPECT_EQ(records[i].ki.wScan, MapVirtualKeyW(expected[i].key, MAPVK_VK_TO_VSC));
      EXPECT_EQ(records[i].ki.dwFlags, expected[i].flags);
      EXPECT_EQ(records[i].ki.time, 0u);
      EXPECT_EQ(records[i].ki.dwExtraInfo, 0u);
    }
  }
}

// The hotkey's modifiers are still down when the chord is typed; the application must
// see Ctrl+V alone, not Shift+Win+Ctrl+V.
TEST(ChordInputs, FocusedWindowSeesCtrlAndLetterAlone) {
  fixture::StartProgram();
  HWND recorder = fixture::FocusKeyRecorder();
  ASSERT_EQ(GetFocusedWindow(), recorder);
  INPUT press[2];
  ZeroMemory(press, sizeof press);
  press[0].type = press[1].type = INPUT_KEYBOARD;
  press[0].ki.wVk = VK_LSHIFT;
  press[1].ki.wVk = VK_LWIN;
  SendInput(2, press, sizeof(INPUT));
  WORD held[kMaxHeldModifiers];
  ASSERT_EQ(HeldModifierKeys(held), 2u);

  SendCtrlChord('V');
  fixture::PumpPending();
  std::vector<KeyEvent> chord;
  for (const KeyEvent& e : fixture::RecordedKeys())
    if (e.key == VK_CONTROL || e.key == 'V') chord.push_back(e);
  ASSERT_EQ(chord.size(), 4u);
  const UINT expectedMessages[] = {WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP, WM_KEYUP};
  const WPARAM expectedKeys[] = {VK_CONTROL, 'V', VK_CONTROL, 'V'};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chord[i].message, expectedMessages[i]) << i;
    EXPECT_EQ(chord[i].key, expectedKeys[i]) << i;
  }
  EXPECT_TRUE(chord[1].ctrl);
  EXPECT_FALSE(chord[1].shift);
  EXPECT_FALSE(chord[1].win);
  // The user still holds Shift and Windows: they are down again after the chord.
  ASSERT_EQ(HeldModifierKeys(held), 2u);
  press[0].ki.dwFlags = press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, press, sizeof(INPUT));
  fixture::PumpPending();
  EXPECT_EQ(HeldModifierKeys(held), 0u);
}

class SendToFriend : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartProgram();
    peer = fixture::BoundUdpSocket(1, &port);
    ASSERT_NE(peer, INVALID_SOCKET);
    sendSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    fixture::SetFriends(
        {{"Peer", fixture::Loopback(1), sendSocket}, {"Silent", fixture::Loopback(1), INVALID_SOCKET}});
    SendSocket = sendSocket;
    ConfiguredPort = 0x10000 | port;  // only the low 16 bits name the port
  }
  void TearDown() override {
    closesocket(peer);
    closesocket(sendSocket);
    ReleaseFriendTable();
  }
  SOCKET peer = INVALID_SOCKET;
  SOCKET sendSocket = INVALID_SOCKET;
  uint16_t port = 0;
};

TEST_F(SendToFriend, DatagramIsTheClipboardBlockByteForByte) {
  // The text, its NUL and whatever the block holds after it.
  fixture::PutOnClipboard(nullptr, std::string("abc\0XYZW", 8));
  const std::string block = fixture::ClipboardBlock();
  ASSERT_EQ(block.size(), 8u);
  fixture::Send(0, false);
  std::string payload;
  ASSERT_TRUE(fixture::ReceiveFrom(peer, &payload));
  EXPECT_EQ(payload, block);

  // No friend at that index: nothing goes out, and there is nobody to name.
  fixture::Send(2, false);
  fixture::Send(-1, false);
  EXPECT_FALSE(fixture::ReceiveFrom(peer, &payload, 200));
}

// Opens the clipboard with a window of its own thread and keeps it open until released.
struct ClipboardHolder {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread{[this] {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    bool open = OpenClipboard(window) != 0;
    SetEvent(opened);
    WaitForSingleObject(release, 10000);
    if (open) CloseClipboard();
    DestroyWindow(window);
  }};
  ~ClipboardHolder() {
    SetEvent(release);
    thread.join();
    CloseHandle(opened);
    CloseHandle(release);
  }
};

// Every send that does not go out tells the sender why, in a notice; nothing is sent.
TEST_F(SendToFriend, FailedSendIsNeverSilent) {
  std::string payload;
  fixture::PutOnClipboard(nullptr, std::string("hello\0", 6));
  fixture::Send(1, false);
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not sent: Silent can only send to you (no comma after the address in Tessaloranth.ini).");

  fixture::PutOnClipboard(nullptr, std::string(70000, 'x') + '\0');
  fixture::Send(0, false);
  EXPECT_EQ(std::u16string(LatestNotice()).substr(0, 46), u"Not sent to Peer: the text is 70,001 bytes; on")
      << "Wine may round the block's size up";
  // Unicode text: the size named is the datagram's, its ANSI text and NUL.
  fixture::PutFormatsOnClipboard(nullptr,
                                 {{CF_UNICODETEXT, fixture::UnicodeBlock(std::u16string(70000, u'\u4E2D'))}});
  fixture::Send(0, false);
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not sent to Peer: the text is 70,001 bytes; one clip holds at most 65,507.");

  // Only a bitmap: no text the system could render as CF_TEXT.
  ASSERT_TRUE(OpenClipboard(MainWindow));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, CreateBitmap(1, 1, 1, 32, nullptr));
  CloseClipboard();
  fixture::Send(0, false);
  EXPECT_EQ(std::u16string(LatestNotice()), u"Not sent to Peer: the clipboard holds no text.");

  fixture::PutOnClipboard(nullptr, std::string("hello\0", 6));
  {
    ClipboardHolder holder;
    ASSERT_EQ(WaitForSingleObject(holder.opened, 5000), WAIT_OBJECT_0);
    fixture::Send(0, false);
  }
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not sent to Peer: another program is using the clipboard. Try again.");

  // The send sockets are not enabled for broadcast: the system refuses the datagram.
  Friends.items[0].address = 0xFFFFFFFF;
  fixture::Send(0, false);
  std::u16string refused = LatestNotice();
  EXPECT_EQ(refused.substr(0, 18), u"Not sent to Peer: ");
  EXPECT_GT(refused.size(), 20u) << "the system's message follows";
  EXPECT_FALSE(fixture::ReceiveFrom(peer, &payload, 200)) << "nothing was sent";
}

// With a shared key the block goes out sealed: its text and NUL (the bytes after the NUL
// cut), the magic, the recipient record naming the friend's address and the
// authentication record, which a receiver with the key takes.
// A key that could not be derived sends nothing.
TEST_F(SendToFriend, SharedKeySealsTheDatagram) {
  ASSERT_TRUE(StartPlatformCrypto());
  EncryptClips = false;
  SharedKeyStatus = kSharedKeyReady;
  memset(SharedKey, 0x5A, sizeof SharedKey);
  fixture::PutOnClipboard(nullptr, std::string("abc\0XYZW", 8));
  fixture::Send(0, false);
  std::string payload;
  ASSERT_TRUE(fixture::ReceiveFrom(peer, &payload));
  ASSERT_EQ(payload.size(), 4 + kExtensionMagicSize + kRecipientRecordSize + kAuthRecordSize);
  EXPECT_EQ(payload.substr(0, 18), std::string("abc\0TSX1\x04\x04\0\0\0\x7F\0\0\x01\x02", 18));
  static ReplayCache cache;
  size_t content = 0;
  EXPECT_EQ(VerifyDatagram(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                           PlatformHmacSha256, SharedKey, kSharedKeySize, WallClockMs(), &cache, &content),
            kAuthAccepted);
  EXPECT_EQ(content, 17u);

  // Sealed, a text that fits alone may not: the size named is the sealed datagram's.
  fixture::PutOnClipboard(nullptr, std::string(65460, 'x') + '\0');
  fixture::Send(0, false);
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not sent to Peer: the text is 65,527 bytes; one clip holds at most 65,507.");
  EXPECT_FALSE(fixture::ReceiveFrom(peer, &payload, 200));

  SharedKeyStatus = kSharedKeyFailed;
  fixture::Send(0, false);
  EXPECT_FALSE(fixture::ReceiveFrom(peer, &payload, 200));
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not sent to Peer: the shared key could not be used to seal it.");
  SharedKeyStatus = kNoSharedKey;
  EncryptClips = true;
}

// With a key and encryption on, the text travels only as ciphertext behind the notice;
// without the platform's AES-GCM nothing goes.
TEST_F(SendToFriend, SharedKeyEncryptsTheText) {
  ASSERT_TRUE(StartPlatformCrypto());
  SharedKeyStatus = kSharedKeyReady;
  ClipKeyReady = true;
  memset(ClipKey, 0x3C, sizeof ClipKey);
  const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7";
  struct Case {
    const char* what;
    std::pair<UINT, std::string> placed;
    std::string content;  // what the receiver makes of it
  } cases[] = {
      {"Unicode text",
       {CF_UNICODETEXT, fixture::UnicodeBlock(u"\u039A\u03B1\u03BB\u03B7")},
       std::string("\0TSX1\x01\x08\0\0\0", 10) + greek},
      {"CF_TEXT in the code page",
       {CF_TEXT, std::string("caf\xE9\0tail", 9)},
       std::string("\0TSX1\x01\x05\0\0\0caf\xC3\xA9", 15)},
      {"ASCII", {CF_TEXT, std::string("plain\0", 6)}, std::string("plain\0", 6)},
  };
  for (const Case& c : cases) {
    fixture::PutFormatsOnClipboard(nullptr, {c.placed});
    SendClipboardToFriend(0, false);
    std::string payload;
    ASSERT_TRUE(fixture::ReceiveFrom(peer, &payload)) << c.what;
    EXPECT_EQ(payload.substr(0, kEncryptedNoticeLength + 1),
              std::string(kEncryptedNotice, kEncryptedNoticeLength + 1));
    static ReplayCache cache;
    static uint8_t opened[kLargestDatagram];
    size_t content = 0;
    ASSERT_EQ(OpenDatagram(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                           PlatformAesGcmOpen, ClipKey, WallClockMs(), &cache, opened, &content),
              kAuthAccepted)
        << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(opened), content), c.content) << c.what;
  }
  ClipKeyReady = false;
  SendClipboardToFriend(0, false);
  std::string payload;
  EXPECT_FALSE(fixture::ReceiveFrom(peer, &payload, 200));
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not sent to Peer: the shared key could not be used to seal it.");
  SharedKeyStatus = kNoSharedKey;
}

// The first text format listed is the one the application placed: Unicode text is
// rendered in the system's code page by the program (with the UTF-8 extension when it
// holds any character outside ASCII), CF_TEXT goes byte for byte. Code page 1252 here.
TEST_F(SendToFriend, SendsTheTextTheApplicationPlaced) {
  const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
  const std::string extension = std::string("TSX1\x01", 5);
  struct Case {
    const char* what;
    std::vector<std::pair<UINT, std::string>> placed;
    std::string datagram;
  } cases[] = {
      {"ASCII text: the old datagram",
       {{CF_UNICODETEXT, fixture::UnicodeBlock(u"cafe\r\n")}},
       std::string("cafe\r\n\0", 7)},
      {"text in the code page: the UTF-8 record as well",
       {{CF_UNICODETEXT, fixture::UnicodeBlock(u"caf\u00E9 \u20AC\r\n")}},
       std::string("caf\xE9 \x80\r\n\0", 9) + extension +
           std::string("\x0B\0\0\0caf\xC3\xA9 \xE2\x82\xAC\r\n", 15)},
      {"Greek: ANSI text, NUL, the UTF-8 record",
       {{CF_UNICODETEXT, fixture::UnicodeBlock(u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1")}},
       std::string("????????\0", 9) + extension + std::string("\x10\0\0\0", 4) + greek},
      {"a look-alike in the code page is a loss all the same",
       {{CF_UNICODETEXT, fixture::UnicodeBlock(u"\u0101")}},
       std::string("?\0", 2) + extension + std::string("\x02\0\0\0\xC4\x81", 6)},
      {"Unicode text placed before CF_TEXT",
       {{CF_UNICODETEXT, fixture::UnicodeBlock(u"\u03A9")}, {CF_TEXT, std::string("other\0", 6)}},
       std::string("?\0", 2) + extension + std::string("\x02\0\0\0\xCE\xA9", 6)},
      {"CF_TEXT placed before Unicode text",
       {{CF_TEXT, std::string("ansi\0tail\0", 11)}, {CF_UNICODETEXT, fixture::UnicodeBlock(u"\u03A9")}},
       std::string("ansi\0tail\0", 11)},
  };
  for (const Case& c : cases) {
    fixture::PutFormatsOnClipboard(nullptr, c.placed);
    fixture::Send(0, false);
    std::string payload;
    ASSERT_TRUE(fixture::ReceiveFrom(peer, &payload)) << c.what;
    EXPECT_EQ(payload, c.datagram) << c.what;
  }
}

// A window on a thread of its own that answers Ctrl+C only after a delay (or never).
struct SlowCopier {
  volatile DWORD delayMs;  // INFINITE: never copies
  HWND hwnd;
  HANDLE ready;
};

LRESULT CALLBACK SlowCopierProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* copier = reinterpret_cast<SlowCopier*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_KEYDOWN && wParam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000) &&
      copier->delayMs != INFINITE)
    SetTimer(hwnd, 1, copier->delayMs, nullptr);
  if (message == WM_TIMER) {
    KillTimer(hwnd, 1);
    fixture::PutOnClipboard(hwnd, std::string("late copy\0", 10));
    return 0;
  }
  if (message == WM_CLOSE) {
    PostQuitMessage(0);  // the window goes with the thread
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

unsigned __stdcall SlowCopierThread(void* argument) {
  auto* copier = static_cast<SlowCopier*>(argument);
  copier->hwnd = CreateTestWindow(L"TessSlowCopier", SlowCopierProc);
  SetWindowLongPtrW(copier->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(copier));
  SetEvent(copier->ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// An application that puts its selection on the clipboard after the chord's pause:
// its new text goes out, not the clipboard's old one, as long as it comes within the
// bound; when it never copies (nothing selected) nothing is sent, since the old text is
// not what the user chose, and the sender is told. After a paste the
// main window owns the clipboard, and the application's EmptyClipboard then waits for
// the main window to handle WM_DESTROYCLIPBOARD while the program waits for the copy.
// A foreground thread that names no focused window (a console window's, whose owner as
// the system reports it has no input queue) still gets the Ctrl+C.
TEST_F(SendToFriend, HotkeyWaitsForALateCopy) {
  struct Case {
    DWORD delayMs;
    HWND oldOwner;
    std::string expected;
    bool noFocusInfo;
  } cases[] = {{200, nullptr, std::string("late copy\0", 10), false},
               {INFINITE, nullptr, std::string("old text\0", 9), false},
               {0, MainWindow, std::string("late copy\0", 10), false},
               {0, nullptr, std::string("late copy\0", 10), true}};
  BOOL(WINAPI * readGuiThreadInfo)(DWORD, GUITHREADINFO*) = ReadGuiThreadInfo;
  SlowCopier copier = {0, nullptr, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SlowCopierThread, &copier, 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(copier.ready, 5000), WAIT_OBJECT_0);
  for (const Case& c : cases) {
    fixture::PutOnClipboard(c.oldOwner, std::string("old text\0", 9));
    copier.delayMs = c.delayMs;
    SetForegroundWindow(copier.hwnd);
    EXPECT_TRUE(WaitUntil([&] { return GetFocusedWindow() == copier.hwnd; }));

    if (c.noFocusInfo) ReadGuiThreadInfo = [](DWORD, GUITHREADINFO*) -> BOOL WINAPI { return FALSE; };
    fixture::Send(0, true);
    ReadGuiThreadInfo = readGuiThreadInfo;
    std::string payload;
    if (c.delayMs == INFINITE) {
      EXPECT_FALSE(fixture::ReceiveFrom(peer, &payload, 300)) << "the old text went out";
      EXPECT_EQ(std::u16string(LatestNotice()),
                u"Not sent to Peer: nothing was copied. Select the text first.");
      continue;
    }
    EXPECT_TRUE(fixture::ReceiveFrom(peer, &payload));
    EXPECT_EQ(payload, c.expected) << "delay " << c.delayMs;
  }
  PostMessageW(copier.hwnd, WM_CLOSE, 0, 0);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  CloseHandle(copier.ready);
}

}  // namespace
