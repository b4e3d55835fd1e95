// Hotkeys over a window of a process above ours. Windows drops the keys SendInput types
// into a process of higher integrity (one that runs as administrator) without telling
// the sender: a friend hotkey would send the clipboard's old text, a paste hotkey would
// take a clip off the queue and type nothing. Wine runs every process at one level, so
// the foreground's level is reported through the seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/command_ids.h"
#include "base/identifiers.h"
#include "transfer/sockets.h"
#include "transfer/foreground_integrity.h"
#include "transfer_fixture.h"
#include "base/shared_lock.h"
#include "tray/notify.h"
#include "tray/tray_icon.h"

namespace {

ReportedIntegrity Foreground = {kIntegrityUnknown, 0};
ReportedIntegrity ReportForeground(HWND) {
  return Foreground;
}

// The balloon texts the program asked the shell for.
std::vector<std::wstring> Balloons;
BOOL WINAPI RecordBalloons(DWORD message, PNOTIFYICONDATAW data) {
  if (data->uFlags & NIF_INFO) Balloons.push_back(data->szInfo);
  return Shell_NotifyIconW(message, data);
}

bool Typed(WPARAM key) {
  for (const fixture::KeyEvent& e : fixture::RecordedKeys())
    if (e.message == WM_KEYDOWN && e.key == key && e.ctrl) return true;
  return false;
}

class HotkeyIntegrity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
    fixture::StartProgram();
  }
  void SetUp() override {
    peer = fixture::BoundUdpSocket(1, &port);
    ASSERT_NE(peer, INVALID_SOCKET);
    sendSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    fixture::SetFriends({{"Peer", fixture::Loopback(1), sendSocket}});
    SendSocket = sendSocket;
    ConfiguredPort = port;
    ReadWindowIntegrity = ReportForeground;
    ShellNotifyIcon = RecordBalloons;
    Balloons.clear();
    fixture::PutOnClipboard(MainWindow, std::string("earlier secret", 15));
    fixture::EnqueueBytes("queued clip", 0);
  }
  void TearDown() override {
    ReadWindowIntegrity = WindowIntegrity;
    ShellNotifyIcon = Shell_NotifyIconW;
    ReleasePendingClips();
    closesocket(peer);
    closesocket(sendSocket);
    ReleaseFriendTable();
  }
  // Presses a hotkey over the key recorder, as the foreground window.
  void Press(WPARAM id) {
    fixture::FocusKeyRecorder();
    SendMessageW(MainWindow, WM_HOTKEY, id, 0);
    fixture::PumpPending();
  }
  SOCKET peer = INVALID_SOCKET;
  SOCKET sendSocket = INVALID_SOCKET;
  uint16_t port = 0;
};

// Above ours, or keeping its token from us: neither hotkey types, sends or takes
// anything, and a balloon says why. The menu entries type nothing and still work.
TEST_F(HotkeyIntegrity, NothingIsTypedSentOrTakenOverAHigherWindow) {
  const ReportedIntegrity own = OwnIntegrity();
  ASSERT_EQ(own.query, kIntegrityKnown);
  const ReportedIntegrity higher[] = {{kIntegrityKnown, own.level + 0x1000}, {kIntegrityDenied, 0}};
  for (const ReportedIntegrity& level : higher) {
    Foreground = level;
    Balloons.clear();
    Press(ID_HOTKEY_PASTE);
    EXPECT_EQ(fixture::OldestClip(), "queued clip") << "the clip left the queue";
    Press(FriendHotkeyId(0));
    std::string datagram;
    EXPECT_FALSE(fixture::ReceiveFrom(peer, &datagram, 300)) << "sent: " << datagram;
    EXPECT_TRUE(fixture::RecordedKeys().empty()) << fixture::RecordedKeys().size() << " key messages";
    ASSERT_EQ(Balloons.size(), 2u);
    EXPECT_EQ(Balloons[0], L"Tessaloranth cannot type into a window that runs as administrator");
  }

  const std::string clipboard = fixture::ClipboardBlock();
  HandleCommand(MainWindow, static_cast<WORD>(FriendMenuId(0)));
  std::string datagram;
  ASSERT_TRUE(fixture::ReceiveFrom(peer, &datagram));
  EXPECT_EQ(datagram, clipboard);
  HandleCommand(MainWindow, static_cast<WORD>(PasteMenuId(Friends.count)));
  EXPECT_EQ(fixture::OldestClip(), "<none>");
  EXPECT_EQ(fixture::ClipboardBlock(), std::string("queued clip", 12));
}

// An arrival not yet pasted keeps its balloon against a friend hotkey that sent nothing,
// but not against the paste hotkey that could not reach it: that clip is what the user
// asked for. It stays queued and the icon keeps blinking.
TEST_F(HotkeyIntegrity, ThePasteHotkeySaysWhyEvenOverAnUnreadArrival) {
  Foreground = {kIntegrityDenied, 0};
  AcquireSharedLock(kPendingClipsLock);
  NotifyArrival(PendingClips.oldest->clip, 0);
  ReleaseSharedLock(kPendingClipsLock);
  SendMessageW(MainWindow, WM_ARRIVAL, 0, 0);
  ASSERT_TRUE(ArrivalUnread());
  Balloons.clear();

  Press(FriendHotkeyId(0));
  EXPECT_TRUE(Balloons.empty()) << "the arrival's balloon was replaced by a failed send";
  Press(ID_HOTKEY_PASTE);
  ASSERT_EQ(Balloons.size(), 1u);
  EXPECT_EQ(Balloons[0], L"Tessaloranth cannot type into a window that runs as administrator");
  EXPECT_TRUE(ArrivalUnread());
  EXPECT_EQ(fixture::OldestClip(), "queued clip");
  StopBlinking();
}

// At our level or below, or when the level cannot be learnt, the hotkeys work as ever.
TEST_F(HotkeyIntegrity, AWindowAtOurLevelOrBelowGetsTheKeys) {
  const ReportedIntegrity own = OwnIntegrity();
  Foreground = {kIntegrityKnown, own.level};
  Press(ID_HOTKEY_PASTE);
  EXPECT_EQ(fixture::OldestClip(), "<none>");
  EXPECT_TRUE(Typed('V'));
  EXPECT_TRUE(Balloons.empty());
  // The recorder copies nothing, so the friend hotkey's Ctrl+C arriving is told by the
  // balloon that follows it: nothing was copied, not that the keys could not be typed.
  Foreground = {kIntegrityUnknown, 0};
  Press(FriendHotkeyId(0));
  EXPECT_TRUE(Typed('C'));
  ASSERT_EQ(Balloons.size(), 1u);
  EXPECT_EQ(Balloons[0], L"Not sent to Peer: nothing was copied. Select the text first.");
}

// The level read from the system: a window of this process is at this process's level.
TEST(WindowIntegrity, AWindowOfOursIsAtOurLevel) {
  ReportedIntegrity own = OwnIntegrity();
  ReportedIntegrity window = WindowIntegrity(MainWindow);
  ASSERT_EQ(own.query, kIntegrityKnown);
  ASSERT_EQ(window.query, kIntegrityKnown);
  EXPECT_EQ(window.level, own.level);
  EXPECT_GE(own.level, 0x1000u);  // at least SECURITY_MANDATORY_LOW_RID
}

}  // namespace
