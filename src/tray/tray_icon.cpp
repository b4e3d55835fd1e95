#include "tray/tray_icon.h"

#include <commctrl.h>

#include <cwchar>

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "tray/display_dpi.h"

namespace {
// Until the first arrival the tip reads "TessaLoranth", with a capital L: that is the
// program's tip as its users know it, not a slip of the name.
wchar_t LastTip[128] = L"TessaLoranth";
UINT IconVersion = 0;
bool RightClickOpened = false;  // a right-click under version 4 whose WM_CONTEXTMENU is due

// The two frames at the size they were loaded at.
HICON TrayIcons[2] = {nullptr, nullptr};
int LoadedIconSize = 0;

typedef HRESULT(WINAPI* LoadIconWithScaleDownFunction)(HINSTANCE, PCWSTR, int, int, HICON*);

// The image of the icon resource at size pixels, taken whole when the .ico holds that
// size: LoadIconWithScaleDown from comctl32 6 where it is loaded (it would scale a larger
// image down rather than a smaller one up), else LoadImageW. nullptr when it cannot be
// loaded.
HICON LoadSmallIcon(int id, int size) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  auto loadScaledDown = reinterpret_cast<LoadIconWithScaleDownFunction>(
      reinterpret_cast<void*>(controls ? GetProcAddress(controls, "LoadIconWithScaleDown") : nullptr));
  HICON icon = nullptr;
  if (loadScaledDown && SUCCEEDED(loadScaledDown(instance, MAKEINTRESOURCEW(id), size, size, &icon)) && icon)
    return icon;
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

// When the last NIN_KEYSELECT came, for telling the second of a pair from a new press.
bool KeySelectSeen = false;
DWORD LastKeySelect = 0;

}  // namespace

BOOL(WINAPI* ShellNotifyIcon)(DWORD, PNOTIFYICONDATAW) = Shell_NotifyIconW;
DWORD(WINAPI* TrayClock)() = GetTickCount;

int TrayIconSize() {
  // GetSystemMetrics(SM_CXSMICON) is the system DPI's size in a per-monitor aware process.
  return SystemMetricForDpi(SM_CXSMICON, DpiOfWindow(MainWindow));
}

HICON TrayIconImage(int id) {
  int size = TrayIconSize();
  if (size != LoadedIconSize) {
    // The shell keeps copies of the icons it was given: the old ones can go.
    for (HICON& icon : TrayIcons) {
      if (icon) DestroyIcon(icon);
      icon = nullptr;
    }
    LoadedIconSize = size;
  }
  HICON& icon = TrayIcons[id == IDI_APP ? 0 : 1];
  if (!icon) icon = LoadSmallIcon(id, size);
  return icon;
}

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
  data->hIcon = TrayIconImage(IDI_APP);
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
  if (event == NIN_KEYSELECT) {
    // Enter or Space on the selected icon; Windows may send it twice for one press, so a
    // second within the double-click time is the same request.
    DWORD now = TrayClock();
    bool again = KeySelectSeen && now - LastKeySelect < GetDoubleClickTime();
    KeySelectSeen = true;
    LastKeySelect = now;
    return !again;
  }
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

bool AddTrayIconOrRetry(HWND hwnd) {
  bool added = AddTrayIcon(hwnd) == 0;
  if (added)
    KillTimer(hwnd, IDT_TRAY_RETRY);
  else
    SetTimer(hwnd, IDT_TRAY_RETRY, kTrayRetryMs, nullptr);
  return added;
}

bool RetryTrayIcon(HWND hwnd) {
  bool added = AddTrayIcon(hwnd) == 0;
  if (added) KillTimer(hwnd, IDT_TRAY_RETRY);
  return added;
}

int RemoveTrayIcon(HWND hwnd) {
  KillTimer(hwnd, IDT_TRAY_RETRY);
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, hwnd);
  TrayNotify(NIM_DELETE, &data);
  return 0;
}

HICON ProgramIconImage(int size) {
  static HICON icon = nullptr;
  static int loadedSize = 0;
  if (icon && size == loadedSize) return icon;
  if (icon) DestroyIcon(icon);
  icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, size, size, 0));
  loadedSize = size;
  return icon;
}

LRESULT FollowDpiChange(HWND hwnd, const RECT* suggested) {
  SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, hwnd);
  data.uFlags = NIF_ICON;
  data.hIcon = TrayIconImage(IDI_APP);
  TrayNotify(NIM_MODIFY, &data);
  return 0;
}
