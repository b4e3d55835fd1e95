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
// Returns 0 when the icon was added, -1 when the shell refused it.
int AddTrayIcon(HWND hwnd);
// Removes the icon and unregisters the friends' hotkeys; returns 0.
int RemoveTrayIcon(HWND hwnd);
// The icon resource id (IDI_APP or IDI_APP_ALT) at the tray's size, SM_CXSMICON: 16, 20,
// 24 or 32 pixels at 100 to 200 percent, each an image of its own in the .ico. Loaded
// again when the size changed; owned here.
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
