// The tray popup menu.
#pragma once

#include <windows.h>
#include <shellapi.h>

// The popup while it is built and tracked; left stale after it is destroyed.
extern HMENU CurrentTrayMenu;

// Builds the popup, tracks it with its bottom-left corner at at (screen pixels), owned by
// window, and destroys it. A call while the popup is open does nothing.
void ShowTrayMenu(HWND window, POINT at);
// Where the menu asked for by a tray callback opens: under NOTIFYICON_VERSION_4 the
// callback's wParam holds the point (the icon's corner when the keyboard asked), before
// it the cursor.
POINT TrayMenuPoint(UINT version, WPARAM wParam);
// Loads the menu bar, records its popup in CurrentTrayMenu and inserts the friend and
// paste entries. The caller owns the bar; destroying it destroys the popup too.
HMENU BuildTrayMenu();
// A disabled entry is greyed: the user sees the friend but cannot choose it.
void AddMenuEntry(HMENU menu, const char* label, const char* shortcut, int position, bool enabled = true);
// The descriptions handed to InsertMenuItemW. text stays owned by the caller and must
// live until the insertion, which copies it.
void FillEntryItemInfo(MENUITEMINFOW* item, UINT id, wchar_t* text, bool enabled = true);
void FillSeparatorItemInfo(MENUITEMINFOW* item);
