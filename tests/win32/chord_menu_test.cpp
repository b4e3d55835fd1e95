// Releasing a held Alt key must not put the focused application into menu mode: the
// chord that follows would then choose menu entries instead of copying or pasting. Nor
// must the user's own release of the Alt that the chord pressed again.
#include <windows.h>

#include <gtest/gtest.h>

#include "transfer/chord.h"
#include "transfer/send.h"
#include "wait_until.h"
#include "win32_test_util.h"

namespace {

int KeyMenuRequests = 0;

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
    ++KeyMenuRequests;
    return 0;  // recorded, not entered: a menu loop would block the test
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A visible window with a menu bar that leaves its keys to the default handling, as an
// ordinary application does.
HWND FocusedMenuWindow() {
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, L"&File");
  HWND hwnd = CreateTestWindow(L"TessMenuWindow", MenuWindowProc, bar);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  return hwnd;
}

void Press(WORD key, DWORD flags) {
  INPUT record;
  ZeroMemory(&record, sizeof record);
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = key;
  record.ki.dwFlags = flags;
  SendInput(1, &record, sizeof record);
}

TEST(ChordMenuMode, ReleasingHeldAltOpensNoMenu) {
  HWND hwnd = FocusedMenuWindow();
  ASSERT_TRUE(WaitUntil([&] { return GetFocusedWindow() == hwnd; }, 5000));

  // A lone Alt press and release does ask for the menu here, so the check below means something.
  Press(VK_LMENU, 0);
  Press(VK_LMENU, KEYEVENTF_KEYUP);
  WaitUntil([] { return KeyMenuRequests > 0; }, 2000);
  ASSERT_EQ(KeyMenuRequests, 1);

  KeyMenuRequests = 0;
  Press(VK_LMENU, 0);  // the hotkey's Alt, still held when the chord goes out
  WaitUntil([] { return GetAsyncKeyState(VK_LMENU) & 0x8000; }, 2000);
  SendCtrlChord('C');
  WaitUntil([] { return false; }, 300);  // let every key of the chord arrive
  EXPECT_EQ(KeyMenuRequests, 0);
  // Alt is down again for the next tap of the hotkey, and its release by the user opens
  // no menu either.
  EXPECT_TRUE(GetAsyncKeyState(VK_LMENU) & 0x8000);
  Press(VK_LMENU, KEYEVENTF_KEYUP);
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(KeyMenuRequests, 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_LMENU) & 0x8000);
}

}  // namespace
