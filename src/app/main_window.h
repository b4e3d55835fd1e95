// The hidden main window: it owns the tray icon, the hotkeys, the blink timer and the menus.
#pragma once

#include <windows.h>

#include "base/main_window_handle.h"

bool CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns 1 for About and Exit, 0 for every other command.
int HandleCommand(HWND hwnd, WORD id);

// Lets message reach window from a process of lower integrity, such as the shell's
// "TaskbarCreated" when the program runs as administrator. Windows 7 and later filter
// per window, Vista per process; both are looked up at run time. Returns what was done.
enum MessageFilterCall { kFilterNone, kFilterWindow, kFilterProcess };
MessageFilterCall AllowMessageFromShell(HWND window, UINT message);
