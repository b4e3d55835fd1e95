// The tray icon of the main window. Every Shell_NotifyIconW call of the program goes
// through TrayNotify, which remembers the tip so that the icon can be added again,
// as it last was, after the shell restarts.
#pragma once

#include <windows.h>
#include <shellapi.h>

// Zeroes the whole structure (the full form with hBalloonIcon) and names the icon by
// its window and identifier.
void InitTrayIconData(NOTIFYICONDATAW* data, HWND hwnd);
// Fills the structure that adds the icon with its current tip.
void FillAddTrayIconData(NOTIFYICONDATAW* data, HWND hwnd);
BOOL TrayNotify(DWORD message, NOTIFYICONDATAW* data);
// The call TrayNotify makes (Shell_NotifyIconW); tests make it fail.
extern BOOL(WINAPI* ShellNotifyIcon)(DWORD message, PNOTIFYICONDATAW data);
// Returns 0 when the icon is there, -1 when the shell refused it. A refused NIM_ADD may
// still have added it (the shell answered too late), which a NIM_MODIFY then finds.
int AddTrayIcon(HWND hwnd);
// Adds the icon, or, when the shell is not ready (at logon, or while it restarts), starts
// the window's timer IDT_TRAY_RETRY that tries again every kTrayRetryMs until it is there.
// Returns whether the icon is there now.
bool AddTrayIconOrRetry(HWND hwnd);
// On IDT_TRAY_RETRY: tries again and stops the timer once the icon is there; returns whether
// it is there now.
bool RetryTrayIcon(HWND hwnd);
const UINT kTrayRetryMs = 3000;
// The version the shell applies to the icon's callbacks: 0 after NIM_ADD, the uVersion
// of the last accepted NIM_SETVERSION. Under NOTIFYICON_VERSION_4 the low word of the
// callback's lParam is the event.
UINT TrayIconVersion();
// Whether a callback (its lParam) of an icon under that version asks for the menu, once
// for each request: a right-button release before version 4. From version 4 on the shell
// sends WM_CONTEXTMENU for Shift+F10 and the Apps key, and for a right-click after its
// WM_RBUTTONUP: the release opens the menu and the WM_CONTEXTMENU that follows it does
// not; and NIN_KEYSELECT for Enter or Space on the selected icon, perhaps twice for one
// press: one within the double-click time of the last (TrayClock) opens nothing. Main
// thread only.
bool TrayEventOpensMenu(UINT version, LPARAM lParam);
// The milliseconds TrayEventOpensMenu reads (GetTickCount); tests set their own.
extern DWORD(WINAPI* TrayClock)();
// Removes the icon; returns 0.
int RemoveTrayIcon(HWND hwnd);
// The tray's icon size: SM_CXSMICON at the DPI of the main window's monitor (16, 20, 24
// or 32 pixels at 100 to 200 percent), by GetSystemMetricsForDpi where it exists.
int TrayIconSize();
// The icon resource id (IDI_APP or IDI_APP_ALT) at TrayIconSize(), each size an image of
// its own in the .ico. Loaded again when the size changed; owned here.
HICON TrayIconImage(int id);
// The program's icon at size pixels (32 at 100 percent for the About box: 40, 48, 64 at
// 125 to 200 percent are images of their own). Kept until another size is asked for.
HICON ProgramIconImage(int size);
// WM_DPICHANGED, sent to a per-monitor aware program's top-level windows (the headers
// name it only for newer targets than this program's).
constexpr UINT kDpiChangedMessage = 0x02E0;
// WM_DPICHANGED: the window takes the suggested rectangle and the icon its new size.
LRESULT FollowDpiChange(HWND hwnd, const RECT* suggested);
// The tip the icon shows now.
const wchar_t* CurrentTrayTip();
