// Announcing arrivals: the tray structures and the hand-over to the main thread.
#include "tray/notify.h"

#include <process.h>

#include <string>

#include "base/identifiers.h"
#include "base/shared_lock.h"
#include "tray/arrival_slot.h"
#include "tray/display_dpi.h"
#include "tray/tray_icon.h"
#include "transfer_fixture.h"

namespace {

std::wstring Repeat(const wchar_t* piece, size_t times) {
  std::wstring s;
  while (times--) s += piece;
  return s;
}

TEST(NotifyIconData, ArrivalShowsTipAndBalloonCutToTheirFields) {
  const std::wstring text = Repeat(L"0123456789", 29) + L"012345678";  // 299 characters
  NOTIFYICONDATAW data;
  memset(&data, 0xCC, sizeof data);
  FillArrivalIconData(&data, reinterpret_cast<HWND>(0x1234), text.c_str(), text.c_str());
  EXPECT_EQ(data.cbSize, 956u);
  EXPECT_EQ(data.hWnd, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(data.uID, ID_TRAY_ICON);
  EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_TIP | NIF_INFO | NIF_SHOWTIP));
  EXPECT_EQ(std::wstring(data.szTip), text.substr(0, 127));
  EXPECT_EQ(std::wstring(data.szInfo), text.substr(0, 255));
  EXPECT_EQ(std::wstring(data.szInfoTitle), L"Tessaloranth");
  EXPECT_EQ(data.dwInfoFlags, 0u);
  EXPECT_EQ(data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION_4));
  EXPECT_EQ(data.hIcon, nullptr);
  EXPECT_EQ(data.uCallbackMessage, 0u);
  EXPECT_EQ(data.hBalloonIcon, nullptr);
}

// The width of an icon's image.
LONG IconWidth(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap;
  LONG width = GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) ? bitmap.bmWidth : 0;
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return width;
}

// Each frame is the icon at the tray's size (the small-icon metric), loaded once.
TEST(NotifyIconData, BlinkShowsTheFrameAndTheTip) {
  const int frames[] = {IDI_APP, IDI_APP_ALT};
  for (int flag = 0; flag < 2; ++flag) {
    NOTIFYICONDATAW data;
    memset(&data, 0xCC, sizeof data);
    FillBlinkIconData(&data, reinterpret_cast<HWND>(0x1234), flag, L"tip");
    EXPECT_EQ(data.cbSize, 956u);
    EXPECT_EQ(data.uID, ID_TRAY_ICON);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_ICON | NIF_TIP | NIF_SHOWTIP));
    EXPECT_EQ(std::wstring(data.szTip), L"tip");
    EXPECT_NE(data.hIcon, nullptr);
    EXPECT_EQ(data.hIcon, TrayIconImage(frames[flag]));
    EXPECT_EQ(IconWidth(data.hIcon), GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(data.szInfo[0], 0);
  }
}

// The tray's size is the small-icon metric at the DPI of the main window's monitor, not
// the system DPI's (which GetSystemMetrics gives a per-monitor aware program): played at
// 150 and 200 percent through the DPI functions that Wine lacks.
UINT WINAPI DpiOfEveryWindow144(HWND) {
  return 144;
}
UINT WINAPI DpiOfEveryWindow192(HWND) {
  return 192;
}
int WINAPI SmallIconAtDpi(int index, UINT dpi) {
  return index == SM_CXSMICON ? static_cast<int>(16 * dpi / 96) : 0;
}

TEST(NotifyIconData, TrayIconSizeFollowsTheMonitorsDpi) {
  DpiFunctions& functions = SystemDpiFunctions();
  DpiFunctions saved = functions;
  functions.getSystemMetricsForDpi = SmallIconAtDpi;
  struct Case {
    UINT(WINAPI* dpiOf)(HWND);
    int size;
  } cases[] = {{DpiOfEveryWindow144, 24}, {DpiOfEveryWindow192, 32}};
  for (const Case& c : cases) {
    functions.getDpiForWindow = c.dpiOf;
    EXPECT_EQ(TrayIconSize(), c.size);
    EXPECT_EQ(IconWidth(TrayIconImage(IDI_APP)), c.size);
    EXPECT_EQ(IconWidth(TrayIconImage(IDI_APP_ALT)), c.size);
  }
  functions = saved;
  EXPECT_EQ(IconWidth(TrayIconImage(IDI_APP)), GetSystemMetrics(SM_CXSMICON));
}

TEST(NotifyIconData, NoticeIsAWarningBalloonThatLeavesTheTip) {
  NOTIFYICONDATAW data;
  memset(&data, 0xCC, sizeof data);
  FillNoticeIconData(&data, reinterpret_cast<HWND>(0x1234), u"Not sent to Bob");
  EXPECT_EQ(data.cbSize, 956u);
  EXPECT_EQ(data.uID, ID_TRAY_ICON);
  EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_INFO | NIF_SHOWTIP));
  EXPECT_EQ(std::wstring(data.szInfo), L"Not sent to Bob");
  EXPECT_EQ(std::wstring(data.szInfoTitle), L"Tessaloranth");
  EXPECT_EQ(data.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING));
  EXPECT_EQ(data.szTip[0], 0);
}

unsigned __stdcall TwoArrivals(void*) {
  uint8_t* clips[2];
  const char* payloads[2] = {"first", "second"};
  for (int i = 0; i < 2; ++i) {
    clips[i] = NewReceivedClip(8);
    memcpy(clips[i], payloads[i], strlen(payloads[i]) + 1);
    SetClipCount(clips[i], static_cast<uint32_t>(strlen(payloads[i]) + 1));
  }
  // As the receiver does: under the queue lock, while the main thread runs no messages;
  // the queue (not linked here) counts its clips into the hand-over.
  for (int i = 0; i < 2; ++i) {
    AcquireSharedLock(kPendingClipsLock);
    PutClipsWaiting(static_cast<uint32_t>(i + 1));
    NotifyArrival(clips[i], 0);
    ReleaseSharedLock(kPendingClipsLock);
  }
  FreeReceivedClip(clips[0]);
  FreeReceivedClip(clips[1]);
  return 0;
}

// Arrivals on the receiver thread never wait for the main thread; the main thread
// announces the latest of them once, and the blink timer runs from then on.
TEST(Arrival, LatestArrivalIsAnnouncedOnTheMainThread) {
  fixture::StartProgram();
  fixture::SetFriends({{"Bob", fixture::Loopback(1), INVALID_SOCKET}});
  BlinkFlag = 1;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TwoArrivals, nullptr, 0, nullptr));
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0) << "an arrival waited for the main thread";
  CloseHandle(thread);

  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, MainWindow, WM_ARRIVAL, WM_ARRIVAL, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&message, MainWindow, WM_ARRIVAL, WM_ARRIVAL, PM_NOREMOVE)) << "one message";
  DispatchMessageW(&message);
  const std::wstring latest = L"You received text from Bob  (7 o)\n\"second ...\"";
  EXPECT_EQ(std::wstring(NotificationText), latest);
  EXPECT_EQ(std::wstring(CurrentTrayTip()), L"2 clips waiting\n" + latest);
  EXPECT_EQ(BlinkFlag, 0);
  EXPECT_TRUE(WaitUntil([] { return BlinkFlag == 1; })) << "no blink tick";
  KillTimer(MainWindow, IDT_BLINK);

  // A WM_ARRIVAL with nothing new to announce changes nothing.
  BlinkFlag = 1;
  SendMessageW(MainWindow, WM_ARRIVAL, 0, 0);
  EXPECT_EQ(BlinkFlag, 1);
  AcquireSharedLock(kPendingClipsLock);
  PutClipsWaiting(0);
  ReleaseSharedLock(kPendingClipsLock);
  ReleaseFriendTable();
}

// Refusals reach the tip by the same message as arrivals, each under its reason, and
// neither blink nor take the balloon.
TEST(Arrival, RefusalsAreCountedByReasonInTheTip) {
  fixture::StartProgram();
  StopBlinking();
  NotifyRefusal(kRefusedWrongKey);
  NotifyRefusal(kRefusedWrongKey);
  NotifyRefusal(kRefusedStranger);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, MainWindow, WM_ARRIVAL, WM_ARRIVAL, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&message, MainWindow, WM_ARRIVAL, WM_ARRIVAL, PM_NOREMOVE)) << "one message";
  DispatchMessageW(&message);
  // Counts alone come at most every 250 ms, by the timer when the last tip is more recent.
  std::wstring tip;
  EXPECT_TRUE(WaitUntil([&] {
    tip = CurrentTrayTip();
    return tip.find(L"Clips refused: 2 wrong shared key, 1 unknown sender") != std::wstring::npos;
  })) << std::string(tip.begin(), tip.end());
  EXPECT_FALSE(ArrivalUnread());
}

// A notice never hides an arrival that has not been pasted: its balloon and blinking win.
TEST(Notice, WaitsForTheUnreadArrivalToBePasted) {
  fixture::StartProgram();
  ASSERT_EQ(AddTrayIcon(MainWindow), 0);
  fixture::SetFriends({{"Bob", fixture::Loopback(1), INVALID_SOCKET}});
  uint8_t* clip = NewReceivedClip(4);
  memcpy(clip, "hi", 3);
  SetClipCount(clip, 3);
  AcquireSharedLock(kPendingClipsLock);
  PutClipsWaiting(1);
  NotifyArrival(clip, 0);
  ReleaseSharedLock(kPendingClipsLock);
  SendMessageW(MainWindow, WM_ARRIVAL, 0, 0);
  const std::wstring tip = CurrentTrayTip();

  EXPECT_TRUE(ArrivalUnread());
  EXPECT_FALSE(ShowNotice(u"Not sent to Bob"));
  StopBlinking();
  EXPECT_FALSE(ArrivalUnread());
  EXPECT_TRUE(ShowNotice(u"Not sent to Bob"));
  EXPECT_EQ(std::wstring(CurrentTrayTip()), tip) << "a notice leaves the tip as it was";

  RemoveTrayIcon(MainWindow);
  FreeReceivedClip(clip);
  AcquireSharedLock(kPendingClipsLock);
  PutClipsWaiting(0);
  ReleaseSharedLock(kPendingClipsLock);
  ReleaseFriendTable();
}

}  // namespace
