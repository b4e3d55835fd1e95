// Pasting received clips onto the clipboard, and the whole road of one clip in-process.
#include "transfer/sockets.h"
#include "transfer/paste.h"

#include <process.h>

#include "base/identifiers.h"
#include "transfer/receiver.h"
#include "transfer/chord.h"
#include "transfer/send.h"
#include "transfer_fixture.h"
#include "tray/notify.h"
#include "tray/tray_icon.h"

namespace {

using fixture::KeyEvent;

class Paste : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartPasting();
    ReleasePendingClips();
  }
  void TearDown() override { ReleasePendingClips(); }
};

// Each paste takes the oldest clip, stops the blinking and leaves the clipboard owned by
// the main window; a clip without a NUL gets one, an empty one becomes an empty text.
TEST_F(Paste, PutsClipsOnTheClipboardInArrivalOrder) {
  struct Case {
    std::string payload;
    std::string block;
  } cases[] = {
      {std::string("first\0", 6), std::string("first\0", 6)},
      {std::string("no terminator"), std::string("no terminator\0", 14)},
      {std::string(), std::string("\0", 1)},
      // The clipboard puts a NUL in the last byte of any CF_TEXT block (Windows' as Wine's).
      {std::string("text\0after\0", 11), std::string("text\0after\0", 11)},
  };
  for (const Case& c : cases) fixture::EnqueueBytes(c.payload, 0);
  for (const Case& c : cases) {
    StartBlinking();
    BlinkFlag = 1;  // a tick showed the other frame
    fixture::Paste(false);
    EXPECT_EQ(fixture::ClipboardBlock(), c.block);
    EXPECT_EQ(GetClipboardOwner(), MainWindow);
    EXPECT_EQ(BlinkFlag, 0);
    EXPECT_FALSE(KillTimer(MainWindow, IDT_BLINK)) << "the blink timer still ran";
  }
  EXPECT_EQ(PendingClips.count, 0u);

  // Nothing pending, from the hotkey: the clipboard stays, no keys are typed, and with
  // nothing blinking the tray is left alone (every tray call with a tip records it).
  NOTIFYICONDATAW marker;
  InitTrayIconData(&marker, MainWindow);
  marker.uFlags = NIF_TIP;
  wcscpy(marker.szTip, L"untouched");
  TrayNotify(NIM_MODIFY, &marker);
  fixture::FocusKeyRecorder();
  fixture::Paste(true);
  fixture::PumpPending();
  EXPECT_EQ(fixture::ClipboardBlock(), cases[3].block);
  EXPECT_TRUE(fixture::RecordedKeys().empty());
  EXPECT_EQ(std::wstring(CurrentTrayTip()), L"untouched") << "an empty paste redrew the tray icon";
}

// A clip with the UTF-8 record is pasted as that Unicode text; any other clip as its
// CF_TEXT bytes (an extension that is not well formed kept among them), with the Unicode
// text that code page 1252 makes of its ANSI text. Both name the system's locale.
TEST_F(Paste, PastesTheUnicodeTextAClipCarries) {
  const std::string record = std::string("TSX1\x01\x05\0\0\0\xCE\x94\xE2\x82\xAC", 14);
  struct Case {
    const char* what;
    std::string payload;
    std::string block;  // the CF_TEXT block; empty: the system's rendering, not compared
    std::u16string unicode;
  } cases[] = {
      {"the UTF-8 record", std::string("??\0", 3) + record, "", u"\u0394\u20AC"},
      {"other records around it", std::string("??\0TSX1\x09\x01\0\0\0x", 13) + record.substr(4), "",
       u"\u0394\u20AC"},
      {"a plain datagram", std::string("caf\xE9 \x80\0", 7), std::string("caf\xE9 \x80\0", 7),
       u"caf\u00E9 \u20AC"},
      {"no NUL", "caf\xE9", std::string("caf\xE9\0", 5), u"caf\u00E9"},
      {"a length past the end", std::string("?\0TSX1\x01\x09\0\0\0\xCE\x94\0", 14),
       std::string("?\0TSX1\x01\x09\0\0\0\xCE\x94\0", 14), u"?"},
      {"invalid UTF-8", std::string("?\0TSX1\x01\x01\0\0\0\xCE\x07\0\0\0\0", 17),
       std::string("?\0TSX1\x01\x01\0\0\0\xCE\x07\0\0\0\0", 17), u"?"},
      {"a well-formed extension without text", std::string("ab\0TSX1\x07\0\0\0\0", 12),
       std::string("ab\0", 3), u"ab"},
  };
  for (const Case& c : cases) fixture::EnqueueBytes(c.payload, 0);
  for (const Case& c : cases) {
    fixture::Paste(false);
    EXPECT_EQ(fixture::ClipboardUnicode(), c.unicode) << c.what;
    if (!c.block.empty()) {
      EXPECT_EQ(fixture::ClipboardBlock(), c.block) << c.what;
    }
    EXPECT_EQ(fixture::ClipboardLocale(), GetSystemDefaultLCID()) << c.what;
  }
  EXPECT_EQ(PendingClips.count, 0u);
}

struct ClipboardHolder {
  HANDLE opened;
  HANDLE release;
};

unsigned __stdcall HoldClipboard(void* argument) {
  auto* holder = static_cast<ClipboardHolder*>(argument);
  if (OpenClipboard(nullptr)) {
    SetEvent(holder->opened);
    WaitForSingleObject(holder->release, 10000);
    CloseClipboard();
  }
  return 0;
}

// A clipboard that another program holds open: the clip stays the oldest and no
// Ctrl+V is typed; once the clipboard is free the same clip is pasted, before the chord.
TEST_F(Paste, BusyClipboardLosesNothing) {
  fixture::PutOnClipboard(nullptr, std::string("before\0", 7));
  fixture::EnqueueBytes(std::string("precious\0", 9), 0);
  fixture::EnqueueBytes(std::string("second\0", 7), 0);
  HWND recorder = fixture::FocusKeyRecorder();
  ASSERT_EQ(GetFocusedWindow(), recorder);

  ClipboardHolder holder = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                            CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, HoldClipboard, &holder, 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(holder.opened, 5000), WAIT_OBJECT_0);
  fixture::Paste(true);
  SetEvent(holder.release);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  CloseHandle(holder.opened);
  CloseHandle(holder.release);

  fixture::PumpPending();
  EXPECT_TRUE(fixture::RecordedKeys().empty());
  EXPECT_EQ(PendingClips.count, 2u);
  EXPECT_EQ(fixture::OldestClip(), std::string("precious\0", 9));
  EXPECT_EQ(fixture::ClipboardBlock(), std::string("before\0", 7));

  fixture::Paste(true);
  fixture::PumpPending();
  std::vector<KeyEvent> keys = fixture::RecordedKeys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1].key, static_cast<WPARAM>('V'));
  EXPECT_TRUE(keys[1].ctrl);
  EXPECT_EQ(keys[1].clipboard, std::string("precious\0", 9));
  EXPECT_EQ(fixture::OldestClip(), std::string("second\0", 7));
}

// The process a render request comes from, as the test decides: under Wine every reader
// here is in the test's own process, which is also where the Ctrl+V goes.
DWORD ReaderProcess = 0;
DWORD ChosenReader() {
  return ReaderProcess;
}
const DWORD kViewer = 0xBEEF;

DWORD ClipboardDword(const wchar_t* formatName) {
  DWORD value = 0xFFFFFFFF;
  UINT format = RegisterClipboardFormatW(formatName);
  if (!fixture::OpenClipboardToRead()) return value;
  if (HANDLE block = GetClipboardData(format)) {
    if (const DWORD* p = static_cast<const DWORD*>(GlobalLock(block))) value = *p;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return value;
}

class PasteReader : public Paste {
 protected:
  void SetUp() override {
    Paste::SetUp();
    ClipboardReaderProcess = ChosenReader;
  }
  void TearDown() override {
    ClipboardReaderProcess = previousReader;
    Paste::TearDown();
  }
  DWORD (*previousReader)() = ClipboardReaderProcess;
};

// A clipboard viewer reads every new clip at once. While a typed paste waits, its read
// is given no text (the locale and the formats that keep the clip out of the clipboard
// history are there at once, without asking), and the wait goes on: the next press
// still waits. The application's own read is served and lets the next press go.
TEST_F(PasteReader, AViewersReadDoesNotCountAsTheApplications) {
  fixture::EnqueueBytes(std::string("first\0", 6), 0);
  fixture::EnqueueBytes(std::string("second\0", 7), 0);
  fixture::FocusKeyRecorder();
  ReaderProcess = kViewer;
  fixture::Paste(true);
  fixture::Paste(true);
  fixture::PumpPending();  // the recorder reads as the viewer
  std::vector<KeyEvent> keys = fixture::RecordedKeys();
  ASSERT_EQ(keys.size(), 4u) << "the second press did not wait";
  EXPECT_EQ(keys[1].clipboard, "<none>");
  EXPECT_EQ(fixture::ClipboardLocale(), GetSystemDefaultLCID());
  EXPECT_EQ(ClipboardDword(L"CanIncludeInClipboardHistory"), 0u);
  EXPECT_EQ(ClipboardDword(L"CanUploadToCloudClipboard"), 0u);
  EXPECT_TRUE(
      IsClipboardFormatAvailable(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing")));

  ReaderProcess = GetCurrentProcessId();
  EXPECT_EQ(fixture::ClipboardBlock(), std::string("first\0", 6)) << "the viewer's try left no text offered";
  ASSERT_TRUE(WaitUntil([] { return fixture::RecordedKeys().size() == 8; }, 3000));
  EXPECT_EQ(fixture::RecordedKeys()[5].clipboard, std::string("second\0", 7));
  EXPECT_EQ(PendingClips.count, 0u);
}

// A clip that the application does not take before the wait runs out goes back to the
// head of the queue and leaves the clipboard; the user is told. A paste over no window
// at all takes nothing; a foreground thread that names no focused window (a console
// window's) still gets the Ctrl+V.
TEST_F(PasteReader, AClipNotTakenGoesBackToTheHeadOfTheQueue) {
  fixture::EnqueueBytes(std::string("kept\0", 5), 0);
  fixture::EnqueueBytes(std::string("behind\0", 7), 0);
  fixture::FocusKeyRecorder();
  ReaderProcess = kViewer;
  fixture::Paste(true);
  EXPECT_EQ(PendingClips.count, 1u);
  ASSERT_TRUE(WaitUntil([] { return PendingClips.count == 2; }, 5000));
  EXPECT_EQ(fixture::OldestClip(), std::string("kept\0", 5));
  EXPECT_EQ(fixture::ClipboardBlock(), "<none>");
  EXPECT_EQ(std::u16string(LatestNotice()),
            u"Not pasted: the application did not take the clip in time. It is first in line again.");

  auto noFocus = [](DWORD, GUITHREADINFO*) -> BOOL WINAPI { return FALSE; };
  BOOL(WINAPI * previous)(DWORD, GUITHREADINFO*) = ReadGuiThreadInfo;
  ReadGuiThreadInfo = noFocus;
  ReaderProcess = GetCurrentProcessId();
  HWND recorder = fixture::FocusKeyRecorder();
  EXPECT_EQ(GetFocusedWindow(), recorder) << "the foreground window stands in";
  fixture::Paste(true);
  fixture::PumpPending();
  ReadGuiThreadInfo = previous;
  ASSERT_EQ(fixture::RecordedKeys().size(), 4u);
  EXPECT_EQ(fixture::RecordedKeys()[1].clipboard, std::string("kept\0", 5));
  EXPECT_EQ(fixture::OldestClip(), std::string("behind\0", 7));
}

// Send to this very program over loopback, receive, announce, paste.
TEST_F(Paste, RoadOfOneClip) {
  uint16_t port = 0;
  ReceiveSocket = fixture::BoundUdpSocket(1, &port);
  ASSERT_NE(ReceiveSocket, INVALID_SOCKET);
  ConfiguredPort = port;
  SOCKET sendSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  fixture::SetFriends({{"Me", fixture::Loopback(1), sendSocket}});
  SendSocket = sendSocket;
  StartReceiverThread();

  fixture::PutOnClipboard(nullptr, std::string("on the road\0", 12));
  fixture::Send(0, false);
  EXPECT_TRUE(WaitUntil([] {
    return std::wstring(NotificationText) == L"You received text from Me  (12 o)\n\"on the road ...\"";
  }));
  fixture::PutOnClipboard(nullptr, std::string("replaced\0", 9));
  fixture::Paste(false);
  EXPECT_EQ(fixture::ClipboardBlock(), std::string("on the road\0", 12));

  StopReceiverThread();
  closesocket(sendSocket);
  ReleaseFriendTable();
}

}  // namespace
