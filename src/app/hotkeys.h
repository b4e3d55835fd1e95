// The one owner of the program's global hotkeys: registers the paste hotkey and every
// friend's from the configuration, and unregisters them all.
#pragma once

#include <windows.h>

#include "config/config_problems.h"

// Registers PasteHotkey and each friend's hotkey (hotkeyId non-zero) against window. A
// chord another program holds is recorded in problems and its holder is left without
// it: the friend's hotkeyId becomes 0 and PasteHotkeyText empty, so that the menu and
// the tip show no chord that never fires.
void RegisterHotkeys(HWND window, ConfigProblems* problems);
// Unregisters whatever RegisterHotkeys registered.
void UnregisterHotkeys(HWND window);

// MOD_NOREPEAT (Windows 7 and later; the headers show it only to programs built for them).
constexpr UINT kModNoRepeat = 0x4000;

// The registration call (RegisterHotKey); tests make it refuse a flag.
extern BOOL(WINAPI* RegisterHotkeyCall)(HWND window, int id, UINT modifiers, UINT key);
