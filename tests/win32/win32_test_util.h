// Helpers shared by the in-process Win32 tests (linked into every one of them).
#pragma once

#include <windows.h>

// Registers a window class with this procedure (once per name) and creates a visible
// top-level window of it, with an optional menu bar, owned by the calling thread.
HWND CreateTestWindow(const wchar_t* className, WNDPROC procedure, HMENU menu = nullptr);
