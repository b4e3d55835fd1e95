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
// The tip the icon shows now.
const wchar_t* CurrentTrayTip();
