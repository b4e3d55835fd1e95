// The tray popup menu.
#pragma once

#include <windows.h>

// The popup while it is built and tracked.
extern HMENU CurrentTrayMenu;

void ShowTrayMenu(HWND window);
void AddMenuEntry(HMENU menu, const char* label, const char* shortcut, int position);
