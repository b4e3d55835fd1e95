// Pasting received clips onto the clipboard, and the whole road of one clip in-process.
#include "transfer/paste.h"

#include <process.h>

#include "base/identifiers.h"
#include "transfer/receiver.h"
#include "transfer/chord.h"
#include "transfer/send.h"
#include "transfer_fixture.h"
#include "tray/notify.h"

namespace {

using fixture::KeyEvent;

class Paste : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartProgram();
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
    SetTimer(MainWindow, IDT_BLINK, 250, nullptr);
    BlinkFlag = 1;
    PasteFromNetwork(false);
    EXPECT_EQ(fixture::ClipboardBlock(), c.block);
    EXPECT_EQ(GetClipboardOwner(), MainWindow);
    EXPECT_EQ(BlinkFlag, 0);
    EXPECT_FALSE(KillTimer(MainWindow, IDT_BLINK)) << "the blink timer still ran";
  }
  EXPECT_EQ(PendingClips.count, 0u);

  // Nothing pending, from the hotkey: the clipboard stays and no keys are typed.
  fixture::FocusKeyRecorder();
  PasteFromNetwork(true);
  fixture::PumpPending();
  EXPECT_EQ(fixture::ClipboardBlock(), cases[3].block);
  EXPECT_TRUE(fixture::RecordedKeys().empty());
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
  PasteFromNetwork(true);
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

  PasteFromNetwork(true);
  fixture::PumpPending();
  std::vector<KeyEvent> keys = fixture::RecordedKeys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1].key, static_cast<WPARAM>('V'));
  EXPECT_TRUE(keys[1].ctrl);
  EXPECT_EQ(keys[1].clipboard, std::string("precious\0", 9));
  EXPECT_EQ(fixture::OldestClip(), std::string("second\0", 7));
}

// Send to this very program over loopback, receive, announce, paste.
TEST_F(Paste, RoadOfOneClip) {
  uint16_t port = 0;
  ReceiveSocket = fixture::BoundUdpSocket(1, &port);
  ASSERT_NE(ReceiveSocket, INVALID_SOCKET);
  ConfiguredPort = port;
  SOCKET sendSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  fixture::SetFriends({{"Me", fixture::Loopback(1), sendSocket}});
  StartReceiverThread();

  fixture::PutOnClipboard(nullptr, std::string("on the road\0", 12));
  SendClipboardToFriend(0, false);
  EXPECT_TRUE(WaitUntil([] {
    return std::wstring(NotificationText) == L"You received text from Me  (12 o)\n\"on the road ...\"";
  }));
  fixture::PutOnClipboard(nullptr, std::string("replaced\0", 9));
  PasteFromNetwork(false);
  EXPECT_EQ(fixture::ClipboardBlock(), std::string("on the road\0", 12));

  StopReceiverThread();
  closesocket(sendSocket);
  ReleaseFriendTable();
}

}  // namespace
