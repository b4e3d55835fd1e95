// The tray popup menu.
#pragma once

#include <windows.h>

// The popup while it is built and tracked; left stale after it is destroyed.
extern HMENU CurrentTrayMenu;

// Builds the popup, tracks it at the cursor owned by window and destroys it.
void ShowTrayMenu(HWND window);
// Loads the menu bar, records its popup in CurrentTrayMenu and inserts the friend and
// paste entries. The caller owns the bar; destroying it destroys the popup too.
HMENU BuildTrayMenu();
// A disabled entry is greyed: the user sees the friend but cannot choose it.
void AddMenuEntry(HMENU menu, const char* label, const char* shortcut, int position, bool enabled = true);
// The descriptions handed to InsertMenuItemW. text stays owned by the caller and must
// live until the insertion, which copies it.
void FillEntryItemInfo(MENUITEMINFOW* item, UINT id, wchar_t* text, bool enabled = true);
void FillSeparatorItemInfo(MENUITEMINFOW* item);
