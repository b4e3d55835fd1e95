// The hidden main window's handle, which every subsystem addresses (hotkeys, timers,
// the clipboard's owner, posted messages). The window itself is made on top of them all.
#pragma once

#include <windows.h>

// nullptr until the window exists.
extern HWND MainWindow;
