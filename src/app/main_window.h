// The hidden main window: it owns the tray icon, the hotkeys, the blink timer and the menus.
#pragma once

#include <windows.h>

#include "base/main_window_handle.h"

bool CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns 1 for About and Exit, 0 for every other command.
int HandleCommand(HWND hwnd, WORD id);
