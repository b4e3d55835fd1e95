// A restarted shell has lost every tray icon and announces itself with the registered
// "TaskbarCreated" message; the main window then adds its icon again.
#include <gtest/gtest.h>

#include <cwchar>

#include "app/main_window.h"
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
