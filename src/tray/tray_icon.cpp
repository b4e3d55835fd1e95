#include "tray/tray_icon.h"

#include <cwchar>

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "config/friend_table.h"

namespace {
// Until the first arrival the tip reads "TessaLoranth", with a capital L: that is the
// program's tip as its users know it, not a slip of the name.
wchar_t LastTip[128] = L"TessaLoranth";
UINT IconVersion = 0;
bool RightClickOpened = false;  // a right-click under version 4 whose WM_CONTEXTMENU is due
}  // namespace

BOOL(WINAPI* ShellNotifyIcon)(DWORD, PNOTIFYICONDATAW) = Shell_NotifyIconW;

void InitTrayIconData(NOTIFYICONDATAW* data, HWND hwnd) {
  ZeroMemory(data, sizeof *data);
  data->cbSize = sizeof *data;
  data->hWnd = hwnd;
  data->uID = ID_TRAY_ICON;
}

void FillAddTrayIconData(NOTIFYICONDATAW* data, HWND hwnd) {
  InitTrayIconData(data, hwnd);
  data->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data->uCallbackMessage = WM_TRAYNOTIFY;
  data->hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
  wcsncpy(data->szTip, LastTip, ARRAYSIZE(data->szTip) - 1);
}

BOOL TrayNotify(DWORD message, NOTIFYICONDATAW* data) {
  if ((message == NIM_ADD || message == NIM_MODIFY) && (data->uFlags & NIF_TIP)) {
    wcsncpy(LastTip, data->szTip, ARRAYSIZE(LastTip) - 1);
    LastTip[ARRAYSIZE(LastTip) - 1] = 0;
  }
  BOOL done = ShellNotifyIcon(message, data);
  if (done && message == NIM_ADD) IconVersion = 0;
  if (done && message == NIM_SETVERSION) IconVersion = data->uVersion;
  return done;
}

UINT TrayIconVersion() {
  return IconVersion;
}

bool TrayEventOpensMenu(UINT version, LPARAM lParam) {
  UINT event = LOWORD(lParam);
  if (version < NOTIFYICON_VERSION_4) return event == WM_RBUTTONUP;
  // Windows follows a right-click's WM_RBUTTONUP with WM_CONTEXTMENU, one request in two
  // halves; Wine sends the first alone. A WM_CONTEXTMENU without one before it comes
  // from the keyboard.
  if (event == WM_RBUTTONUP) {
    RightClickOpened = true;
    return true;
  }
  if (event == WM_CONTEXTMENU) {
    bool secondHalf = RightClickOpened;
    RightClickOpened = false;
    return !secondHalf;
  }
  if (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN) RightClickOpened = false;
  return false;
}

const wchar_t* CurrentTrayTip() {
  return LastTip;
}

int AddTrayIcon(HWND hwnd) {
  NOTIFYICONDATAW data;
  FillAddTrayIconData(&data, hwnd);
  if (TrayNotify(NIM_ADD, &data)) return 0;
  return TrayNotify(NIM_MODIFY, &data) ? 0 : -1;
}

void AddTrayIconOrRetry(HWND hwnd) {
  if (AddTrayIcon(hwnd) == 0)
    KillTimer(hwnd, IDT_TRAY_RETRY);
  else
    SetTimer(hwnd, IDT_TRAY_RETRY, kTrayRetryMs, nullptr);
}

void RetryTrayIcon(HWND hwnd) {
  if (AddTrayIcon(hwnd) == 0) KillTimer(hwnd, IDT_TRAY_RETRY);
}

int RemoveTrayIcon(HWND hwnd) {
  KillTimer(hwnd, IDT_TRAY_RETRY);
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, hwnd);
  TrayNotify(NIM_DELETE, &data);
  for (int32_t i = 0; i < Friends.count; ++i)
    if (Friends.items[i].hotkeyId != 0) UnregisterHotKey(MainWindow, Friends.items[i].hotkeyId);
  return 0;
}
