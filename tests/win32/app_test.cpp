// The main window: its tray icon, the dispatch of its messages and its destruction.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/command_ids.h"
#include "base/identifiers.h"
#include "app/hotkeys.h"
#include "app/main_window.h"
#include "config/config.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "tray/notify.h"

namespace {

// The icon exists exactly when the shell accepts a modification of it.
bool TrayIconExists(HWND hwnd) {
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, hwnd);
  return Shell_NotifyIconW(NIM_MODIFY, &data);
}

class MainWindowTest : public testing::Test {
 protected:
  // Every test finds the window, also after one that destroyed it.
  void SetUp() override {
    if (!IsWindow(MainWindow)) {
      ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
    }
  }
};

TEST_F(MainWindowTest, AddsTheTrayIconWithItsStartupFields) {
  NOTIFYICONDATAW data;
  FillAddTrayIconData(&data, MainWindow);
  EXPECT_EQ(data.cbSize, 956u);
  EXPECT_EQ(data.hWnd, MainWindow);
  EXPECT_EQ(data.uID, ID_TRAY_ICON);
  EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(data.uCallbackMessage, static_cast<UINT>(WM_TRAYNOTIFY));
  EXPECT_NE(data.hIcon, nullptr);
  EXPECT_STREQ(data.szTip, L"TessaLoranth");
  EXPECT_EQ(data.dwInfoFlags, 0u);
  EXPECT_EQ(data.szInfo[0], 0);
  EXPECT_TRUE(TrayIconExists(MainWindow));
  EXPECT_FALSE(IsWindowVisible(MainWindow));
}

// What only the About box needs is loaded when it opens: the window and its tray icon
// come up without the common controls and without COM. (The version library is not
// asked about: Wine's own graphics library loads it into every process.)
TEST_F(MainWindowTest, StartsWithoutTheAboutBoxLibraries) {
  EXPECT_EQ(GetModuleHandleW(L"comctl32.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"ole32.dll"), nullptr);
}

TEST_F(MainWindowTest, EveryTimerTickTogglesTheBlinkFrameOnce) {
  std::wstring tip = CurrentTrayTip();  // each tick shows the arrival text as the tip
  BlinkFlag = 0;
  for (UINT_PTR id : {UINT_PTR(IDT_BLINK), UINT_PTR(1), UINT_PTR(99)}) {
    int before = BlinkFlag;
    SendMessageW(MainWindow, WM_TIMER, id, 0);
    EXPECT_EQ(BlinkFlag, before ^ 1) << "timer " << id;
  }
  BlinkFlag = 0;
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  data.uFlags = NIF_TIP;
  wcsncpy(data.szTip, tip.c_str(), ARRAYSIZE(data.szTip) - 1);
  TrayNotify(NIM_MODIFY, &data);
}

TEST_F(MainWindowTest, TrayEventsOtherThanRightButtonUpAreAnsweredWithZero) {
  for (UINT event :
       {UINT(WM_LBUTTONUP), UINT(WM_LBUTTONDBLCLK), UINT(WM_MOUSEMOVE), UINT(NIN_BALLOONUSERCLICK)})
    EXPECT_EQ(SendMessageW(MainWindow, WM_TRAYNOTIFY, 0, MAKELPARAM(event, 0)), 0) << event;
}

TEST_F(MainWindowTest, CommandsOutsideTheTableDoNothing) {
  // With no friends, 1424 is the separator's position and 1425 the paste entry.
  EXPECT_EQ(HandleCommand(MainWindow, IDM_FRIEND_BASE), 0);
  EXPECT_EQ(HandleCommand(MainWindow, 9999), 0);
  EXPECT_EQ(SendMessageW(MainWindow, WM_HOTKEY, 0x1234, 0), 0);
  EXPECT_TRUE(IsWindow(MainWindow));
}

// The icon goes by itself; the hotkeys' owner frees every hotkey it registered.
TEST_F(MainWindowTest, TheIconAndTheHotkeysGoEachByTheirOwner) {
  char name[] = "Bob", hotkey[] = "CTRL+ALT+F7";
  ASSERT_EQ(AppendFriend(&Friends), 0);
  Friends.items[0] = Friend{name,           hotkey,
                            0x7F000001,     ID_HOTKEY_FRIEND_BASE,
                            kReachSendable, HotkeySpec{kModControl | kModAlt, VK_F7}};
  PasteHotkey = HotkeySpec{kModWin, VK_INSERT};
  ConfigProblems problems = {0, {}};
  RegisterHotkeys(MainWindow, &problems);
  ASSERT_EQ(problems.count, 0);

  EXPECT_EQ(RemoveTrayIcon(MainWindow), 0);
  EXPECT_FALSE(TrayIconExists(MainWindow));
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT, VK_F7));
  EXPECT_EQ(GetLastError(), 1409u);
  UnregisterHotkeys(MainWindow);
  EXPECT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT, VK_F7));
  EXPECT_TRUE(RegisterHotKey(other, 2, MOD_WIN, VK_INSERT));
  DestroyWindow(other);

  PasteHotkey = HotkeySpec{0, 0};
  ReleaseFriendTable();
  EXPECT_EQ(AddTrayIcon(MainWindow), 0);
}

// The receiver queues a clip and posts WM_ARRIVAL; a paste may run before the window
// gets to it. The announcement names the arrival either way, but blinks only for a clip
// that is still pending: a clip already pasted would leave the icon blinking until the
// next paste.
TEST_F(MainWindowTest, ArrivalBlinksOnlyWhileItsClipIsPending) {
  char name[] = "Bob", hotkey[] = "";
  ASSERT_EQ(AppendFriend(&Friends), 0);
  Friends.items[0] = Friend{name, hotkey, 0x7F000001, 0, kReachReceiveOnly, HotkeySpec{0, 0}};
  for (bool pastedFirst : {true, false}) {
    ReleasePendingClips();
    uint8_t* clip = NewReceivedClip(8);
    memcpy(clip, pastedFirst ? "early" : "later", 6);
    SetClipCount(clip, 6);
    ASSERT_TRUE(QueueAndAnnounceClip(clip, 0, NotifyArrival, NotifyQueueFull));
    if (pastedFirst) SendMessageW(MainWindow, WM_COMMAND, PasteMenuId(Friends.count), 0);
    EXPECT_EQ(CountPendingClips() != 0, !pastedFirst);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, MainWindow, WM_ARRIVAL, WM_ARRIVAL, PM_REMOVE));
    DispatchMessageW(&message);

    EXPECT_NE(wcsstr(NotificationText, pastedFirst ? L"early" : L"later"), nullptr) << pastedFirst;
    EXPECT_EQ(ArrivalUnread(), !pastedFirst);
    EXPECT_EQ(KillTimer(MainWindow, IDT_BLINK) != FALSE, !pastedFirst)
        << "blink timer, pasted first: " << pastedFirst;
    StopBlinking();
  }
  ReleasePendingClips();
  ReleaseFriendTable();
}

TEST_F(MainWindowTest, ExitDestroysTheWindowRemovesTheIconAndQuitsWithZero) {
  HWND window = MainWindow;
  EXPECT_EQ(HandleCommand(window, IDM_EXIT), 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(TrayIconExists(window));
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

// Logging off: the query is answered yes at once; the end removes the icon, frees the
// paste hotkey and the friends' and ends the message loop with code 0.
TEST_F(MainWindowTest, EndOfSessionEndsTheProgramWithItsHotkeysFreed) {
  HWND window = MainWindow;
  ASSERT_TRUE(RegisterHotKey(window, ID_HOTKEY_PASTE, MOD_WIN, VK_INSERT));
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_TRUE(IsWindow(window)) << "the query alone ends nothing";
  EXPECT_EQ(SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(TrayIconExists(window));
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(RegisterHotKey(other, 1, MOD_WIN, VK_INSERT)) << "the paste hotkey is still held";
  UnregisterHotKey(other, 1);
  DestroyWindow(other);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

// A session that goes on (another program refused to end it) leaves the program as it was.
TEST_F(MainWindowTest, ASessionThatGoesOnKeepsTheProgram) {
  EXPECT_EQ(SendMessageW(MainWindow, WM_ENDSESSION, FALSE, 0), 0);
  EXPECT_TRUE(IsWindow(MainWindow));
  EXPECT_TRUE(TrayIconExists(MainWindow));
}

}  // namespace
