// The main window: its tray icon, the dispatch of its messages and its destruction.
#include <gtest/gtest.h>
#include <windows.h>

#include <process.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/command_ids.h"
#include "base/identifiers.h"
#include "base/received_clip.h"
#include "base/shared_lock.h"
#include "app/hotkeys.h"
#include "app/main_window.h"
#include "config/config.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "tray/arrival_slot.h"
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

int ShellCalls = 0;
BOOL WINAPI CountShellCalls(DWORD message, PNOTIFYICONDATAW data) {
  ++ShellCalls;
  return Shell_NotifyIconW(message, data);
}

// A paste command that finds no clip changed nothing the icon shows: a clip queued
// meanwhile brings its own announcement. It costs no call into the shell then, unless an
// arrival still blinks, which stops.
TEST_F(MainWindowTest, APasteThatFindsNothingRedrawsOnlyABlinkingIcon) {
  ReleasePendingClips();
  for (bool blinking : {false, true}) {
    StopBlinking();
    // A clip the receiver has counted and the window not yet announced: the tip to come
    // reads differently from the one shown.
    AcquireSharedLock(kPendingClipsLock);
    PutClipsWaiting(1);
    ReleaseSharedLock(kPendingClipsLock);
    if (blinking) StartBlinking();
    ShellCalls = 0;
    ShellNotifyIcon = CountShellCalls;
    SendMessageW(MainWindow, WM_COMMAND, PasteMenuId(Friends.count), 0);
    ShellNotifyIcon = Shell_NotifyIconW;
    EXPECT_EQ(ShellCalls != 0, blinking) << "blinking " << blinking;
    EXPECT_FALSE(ArrivalUnread()) << "blinking " << blinking;
    EXPECT_FALSE(KillTimer(MainWindow, IDT_BLINK)) << "blinking " << blinking;
    AcquireSharedLock(kPendingClipsLock);
    PutClipsWaiting(0);
    ReleaseSharedLock(kPendingClipsLock);
  }
  StopBlinking();
}

HANDLE Answered = nullptr, SecondGo = nullptr, SecondAnswered = nullptr;
int RedrawsBeforeAnswer = 0, RedrawsAfterAnswer = 0, RedrawDepth = 0, DeepestRedraw = 0;
// The shell's call as the window meets it: it waits, answering messages sent meanwhile.
// The first one lets the second command come while it waits.
BOOL WINAPI NoteWhetherAnswered(DWORD message, PNOTIFYICONDATAW data) {
  DeepestRedraw = std::max(DeepestRedraw, ++RedrawDepth);
  ++(WaitForSingleObject(Answered, 2000) == WAIT_OBJECT_0 ? RedrawsAfterAnswer : RedrawsBeforeAnswer);
  if (SetEvent(SecondGo)) {
    SecondGo = nullptr;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(SecondAnswered, 0) != WAIT_OBJECT_0 && GetTickCount() - start < 2000) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
      MSG pending;
      PeekMessageW(&pending, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
  --RedrawDepth;
  return Shell_NotifyIconW(message, data);
}
unsigned __stdcall SendTwoPasteCommands(void*) {
  SendMessageW(MainWindow, WM_COMMAND, PasteMenuId(Friends.count), 0);
  SetEvent(Answered);
  HANDLE go = SecondGo;
  WaitForSingleObject(go, 5000);
  SendMessageW(MainWindow, WM_COMMAND, PasteMenuId(Friends.count), 0);
  SetEvent(SecondAnswered);
  return 0;
}

// A program that sends the paste command gets its answer once the clip is on the
// clipboard; the tray's redraw (the blinking stops) comes after it. A second command that
// comes while the shell's call waits is carried out then, and its report is shown after
// that call, not from inside it.
TEST_F(MainWindowTest, APasteCommandIsAnsweredBeforeTheTrayIsRedrawn) {
  char name[] = "Bob", hotkey[] = "";
  ASSERT_EQ(AppendFriend(&Friends), 0);
  Friends.items[0] = Friend{name, hotkey, 0x7F000001, 0, kReachReceiveOnly, HotkeySpec{0, 0}};
  ReleasePendingClips();
  for (const char* text : {"first", "second"}) {
    uint8_t* clip = NewReceivedClip(8);
    memcpy(clip, text, strlen(text) + 1);
    SetClipCount(clip, static_cast<uint32_t>(strlen(text) + 1));
    ASSERT_TRUE(QueueAndAnnounceClip(clip, 0, NotifyArrival, NotifyQueueFull));
  }
  SendMessageW(MainWindow, WM_ARRIVAL, 0, 0);
  ASSERT_TRUE(ArrivalUnread());

  Answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SecondGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = SecondGo;
  SecondAnswered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  RedrawsBeforeAnswer = RedrawsAfterAnswer = RedrawDepth = DeepestRedraw = 0;
  ShellNotifyIcon = NoteWhetherAnswered;
  HANDLE sender =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendTwoPasteCommands, nullptr, 0, nullptr));
  ASSERT_NE(sender, nullptr);
  while (MsgWaitForMultipleObjects(1, &sender, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  EXPECT_EQ(WaitForSingleObject(sender, 0), WAIT_OBJECT_0);
  ShellNotifyIcon = Shell_NotifyIconW;
  CloseHandle(sender);
  for (HANDLE event : {Answered, go, SecondAnswered}) CloseHandle(event);

  EXPECT_EQ(CountPendingClips(), 0u) << "both clips were pasted";
  EXPECT_FALSE(ArrivalUnread());
  EXPECT_EQ(RedrawsBeforeAnswer, 0);
  EXPECT_GE(RedrawsAfterAnswer, 1);
  EXPECT_EQ(DeepestRedraw, 1) << "a shell call from inside another";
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
