#include "tray/tray_icon.h"

#include <cwchar>

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "config/friend_table.h"

namespace {
// Until the first arrival the tip reads "TessaLoranth", with a capital L: that is the
// program's tip as its users know it, not a slip of the name.
wchar_t LastTip[128] = L"TessaLoranth";
}  // namespace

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
  return Shell_NotifyIconW(message, data);
}

const wchar_t* CurrentTrayTip() {
  return LastTip;
}

int AddTrayIcon(HWND hwnd) {
  NOTIFYICONDATAW data;
  FillAddTrayIconData(&data, hwnd);
  return TrayNotify(NIM_ADD, &data) ? 0 : -1;
}

int RemoveTrayIcon(HWND hwnd) {
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, hwnd);
  TrayNotify(NIM_DELETE, &data);
  for (int32_t i = 0; i < Friends.count; ++i)
    if (Friends.items[i].hotkeyId != 0) UnregisterHotKey(MainWindow, Friends.items[i].hotkeyId);
  return 0;
}
