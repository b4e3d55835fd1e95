// A restarted shell has lost every tray icon and announces itself with the registered
// "TaskbarCreated" message; the main window then adds its icon again. A shell that is not
// ready (at logon) does not keep the program from starting. The menu opens once for each
// request under either callback version.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/identifiers.h"
#include "config/config_problems.h"
#include "transfer/clip_queue.h"
#include "tray/notify.h"
#include "tray/tray_icon.h"

namespace {

BOOL ModifyTip(const wchar_t* tip) {
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  data.uFlags = NIF_TIP;
  wcsncpy(data.szTip, tip, ARRAYSIZE(data.szTip) - 1);
  return TrayNotify(NIM_MODIFY, &data);
}

// Without an X tray, Wine shows the icons in a window of its own and hides it when its
// last icon goes, which waits 2 s for a window manager the display lacks. An icon of the
// test keeps that window up.
void KeepTrayWindowUp() {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, owner);
  data.uID = 1;
  data.uFlags = NIF_ICON;
  data.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  Shell_NotifyIconW(NIM_ADD, &data);
}

}  // namespace

TEST(TaskbarCreated, MainWindowAddsItsIconAgain_display) {
  KeepTrayWindowUp();
  ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  ASSERT_TRUE(ModifyTip(L"Arrival from Bob"));  // the icon exists: it can be changed

  // What a shell restart does to the icon.
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  ASSERT_TRUE(TrayNotify(NIM_DELETE, &data));
  // No icon left to change; the tip is kept for when the shell is back.
  ASSERT_FALSE(ModifyTip(L"Arrival from Carol"));

  UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(taskbarCreated, 0u);
  EXPECT_EQ(SendMessageW(MainWindow, taskbarCreated, 0, 0), 0);
  EXPECT_STREQ(CurrentTrayTip(), L"Arrival from Carol");
  EXPECT_TRUE(ModifyTip(L"back"));

  EXPECT_TRUE(DestroyWindow(MainWindow));
  EXPECT_FALSE(ModifyTip(L"after exit"));  // WM_DESTROY took the icon down
}

namespace {

// A shell that is not up yet (at logon) refuses NIM_ADD the first times; one that is
// busy may add the icon and still report a failure, having answered too late.
int Refusals = 0;
bool AddsWhenRefusing = false;
int AddCalls = 0;
std::vector<std::wstring> Balloons;  // the balloon texts the shell took, in order
BOOL WINAPI ShellNotReady(DWORD message, PNOTIFYICONDATAW data) {
  if (message == NIM_MODIFY && (data->uFlags & NIF_INFO)) {
    BOOL shown = Shell_NotifyIconW(message, data);
    if (shown) Balloons.push_back(data->szInfo);
    return shown;
  }
  if (message == NIM_ADD) {
    ++AddCalls;
    if (Refusals > 0) {
      --Refusals;
      if (AddsWhenRefusing) Shell_NotifyIconW(message, data);
      return FALSE;
    }
  }
  return Shell_NotifyIconW(message, data);
}

bool IconExists() {
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Whether the retry timer was running; stops it.
bool RetryTimerRan() {
  return KillTimer(MainWindow, IDT_TRAY_RETRY) != FALSE;
}

class TrayNotReady : public testing::Test {
 protected:
  void SetUp() override {
    KeepTrayWindowUp();
    if (IsWindow(MainWindow)) DestroyWindow(MainWindow);
    ShellNotifyIcon = ShellNotReady;
    AddCalls = 0;
    AddsWhenRefusing = false;
    Balloons.clear();
  }
  void TearDown() override {
    ShellNotifyIcon = Shell_NotifyIconW;
    DestroyWindow(MainWindow);
  }
};

}  // namespace

// Windows made the window fail with the icon, and the program quit; now the window is
// made, and the icon comes by the timer once the shell takes it.
TEST_F(TrayNotReady, WindowIsMadeAndTheIconComesByTheTimer_display) {
  Refusals = 1;
  ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  EXPECT_FALSE(IconExists());
  DWORD start = GetTickCount();
  while (!IconExists() && GetTickCount() - start < kTrayRetryMs + 5000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  EXPECT_TRUE(IconExists());
  EXPECT_EQ(AddCalls, 2);
  EXPECT_FALSE(RetryTimerRan()) << "the timer goes on after the icon is there";
}

// A shell that restarts announces itself before it takes icons: each tick tries again.
TEST_F(TrayNotReady, TaskbarCreatedTriesAgainUntilTheIconIsThere_display) {
  Refusals = 0;
  ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  ASSERT_TRUE(TrayNotify(NIM_DELETE, &data));

  Refusals = 2;
  SendMessageW(MainWindow, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_FALSE(IconExists());
  int blink = BlinkFlag;
  SendMessageW(MainWindow, WM_TIMER, IDT_TRAY_RETRY, 0);
  EXPECT_FALSE(IconExists());
  SendMessageW(MainWindow, WM_TIMER, IDT_TRAY_RETRY, 0);
  EXPECT_TRUE(IconExists());
  EXPECT_EQ(BlinkFlag, blink) << "a retry tick is no blink tick";
  EXPECT_FALSE(RetryTimerRan());
}

// Started from the Startup folder, the program is up before the taskbar: the start-up
// problems and an arrival announced before the shell took the icon are kept, and shown
// once it has: the arrival, then the problems, which are said only once.
TEST_F(TrayNotReady, BalloonsBeforeTheIconAreShownOnceItIsThere_display) {
  Refusals = 2;
  ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  StartupProblems.count = 0;
  AddConfigProblem(&StartupProblems, kProblemPort, -1, -1, "x");
  ShowConfigurationProblems();
  uint8_t* clip = NewReceivedClip(4);
  memcpy(clip, "hi", 3);
  SetClipCount(clip, 3);
  ASSERT_TRUE(QueueAndAnnounceClip(clip, -1, NotifyArrival, NotifyQueueFull));
  SendMessageW(MainWindow, WM_ARRIVAL, 0, 0);
  EXPECT_TRUE(Balloons.empty());

  SendMessageW(MainWindow, WM_TIMER, IDT_TRAY_RETRY, 0);  // still refused
  EXPECT_TRUE(Balloons.empty());
  SendMessageW(MainWindow, WM_TIMER, IDT_TRAY_RETRY, 0);
  ASSERT_TRUE(IconExists());
  ASSERT_EQ(Balloons.size(), 2u);
  EXPECT_EQ(Balloons[0], L"You received text from an unknown user");
  EXPECT_EQ(Balloons[1], L"Tessaloranth.ini: Port=x is not a port; using 17891.");
  SendMessageW(MainWindow, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(Balloons.size(), 2u) << "shown once only";
  StopBlinking();
  ReleasePendingClips();
  StartupProblems.count = 0;
}

// NIM_ADD that reports a failure although the icon was added: no retry, no second icon.
TEST_F(TrayNotReady, AnAddReportedLateIsFoundThere_display) {
  Refusals = 1;
  AddsWhenRefusing = true;
  ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  EXPECT_TRUE(IconExists());
  EXPECT_FALSE(RetryTimerRan());
}

// Run as administrator, the window would never hear "TaskbarCreated" from the shell,
// which runs at a lower integrity level; it lets that message through. Windows 7 and
// later filter per window; Wine has that function as well.
TEST(TaskbarCreated, LetThroughFromTheLowerShell) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(AllowMessageFromShell(window, RegisterWindowMessageW(L"TaskbarCreated")), kFilterWindow);
  EXPECT_EQ(AllowMessageFromShell(window, 0), kFilterNone);
  DestroyWindow(window);
}

// Before NOTIFYICON_VERSION_4 the callback's lParam is the mouse message; from version 4
// on its low word is the event and its high word the icon's id. Windows sends
// WM_CONTEXTMENU after WM_RBUTTONUP on a right-click and alone for Shift+F10, the Apps key
// and Enter; Wine sends the right-click's WM_RBUTTONUP alone. Each request opens the
// menu once.
TEST(TrayMenuRequest, OpensOnceForEachRequestUnderEitherVersion) {
  const WORD id = 0x8136;  // the low word of ID_TRAY_ICON
  const UINT v4 = NOTIFYICON_VERSION_4;
  struct Case {
    const char* what;
    UINT version;
    std::vector<UINT> events;
    int opened;
  } cases[] = {
      {"right-click, version 0", 0, {WM_RBUTTONDOWN, WM_RBUTTONUP}, 1},
      {"no menu on these, version 0", 0, {WM_CONTEXTMENU, WM_LBUTTONUP, WM_MOUSEMOVE}, 0},
      {"right-click on Windows", v4, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU}, 1},
      {"right-click on Wine", v4, {WM_RBUTTONDOWN, WM_RBUTTONUP}, 1},
      {"two right-clicks on Windows",
       v4,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU},
       2},
      {"keyboard twice", v4, {WM_CONTEXTMENU, WM_CONTEXTMENU}, 2},
      {"Wine's right-click, then a click, then the keyboard",
       v4,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CONTEXTMENU},
       2},
      {"no menu on these, version 4", v4, {NIN_SELECT, NIN_BALLOONUSERCLICK, WM_MOUSEMOVE}, 0},
      {"Enter on the icon, sent twice", v4, {NIN_KEYSELECT, NIN_KEYSELECT}, 1},
  };
  for (const Case& c : cases) {
    int opened = 0;
    for (UINT event : c.events)
      opened += TrayEventOpensMenu(c.version, c.version ? MAKELPARAM(event, id) : event) ? 1 : 0;
    EXPECT_EQ(opened, c.opened) << c.what;
  }
}

// Windows may send NIN_KEYSELECT twice for one press of Enter or Space; the second, within
// the double-click time, is the same request. A press after that time opens again.
DWORD FakeNow = 0;
DWORD WINAPI FakeClock() {
  return FakeNow;
}

TEST(TrayMenuRequest, KeySelectOpensOncePerPress) {
  const LPARAM keySelect = MAKELPARAM(NIN_KEYSELECT, 0x8136);
  TrayClock = FakeClock;
  const DWORD pair = GetDoubleClickTime() - 1;
  struct Step {
    DWORD after;  // milliseconds since the step before
    bool opens;
  } steps[] = {{100000, true}, {0, false}, {pair, false}, {pair + 2, true}, {40, false}, {5000, true}};
  int n = 0;
  for (const Step& step : steps) {
    FakeNow += step.after;
    EXPECT_EQ(TrayEventOpensMenu(NOTIFYICON_VERSION_4, keySelect), step.opens) << "step " << n++;
  }
  TrayClock = GetTickCount;
}

// The version is the icon's: NIM_SETVERSION sets it, and an icon added again (after a
// shell restart) starts without it.
TEST(TrayMenuRequest, VersionFollowsTheIcon_display) {
  KeepTrayWindowUp();
  if (!IsWindow(MainWindow)) {
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
  }
  EXPECT_EQ(TrayIconVersion(), 0u);
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  data.uVersion = NOTIFYICON_VERSION_4;
  ASSERT_TRUE(TrayNotify(NIM_SETVERSION, &data));
  EXPECT_EQ(TrayIconVersion(), static_cast<UINT>(NOTIFYICON_VERSION_4));
  InitTrayIconData(&data, MainWindow);
  ASSERT_TRUE(TrayNotify(NIM_DELETE, &data));
  SendMessageW(MainWindow, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(TrayIconVersion(), 0u);
  DestroyWindow(MainWindow);
}
