// The About box.
#pragma once

#include <windows.h>

#include <cstdint>

// The last composed version text; only read right after it is written.
extern char AboutText[4096];

// How the box opens its link: ShellExecuteW, replaceable so that a test can observe it.
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
extern ShellExecuteFunction AboutShellExecute;

// The open About box, or nullptr.
extern HWND OpenAboutBox;
// Loads the common controls and registers the link class that the box's template
// uses; done once, the first time the box opens. False when that failed.
bool LoadAboutBoxControls();
// Shows the About box owned by owner (may be nullptr) until it is closed and returns
// DialogBoxParamW's result, -1 when the box could not be made; when it is open already,
// brings that one to the front instead of opening a second (and returns 0).
INT_PTR ShowAboutBox(HWND owner);
// Main thread, at shutdown: ends the COM that the box's first opening started, if any.
void EndAboutBoxSupport();
// The box opens centred on the monitor of this point (the tray menu's); until a point is
// given, on the cursor's.
void PlaceAboutBoxNear(POINT where);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// dwFileVersionMS in the high 32 bits, dwFileVersionLS in the low; 0 when unreadable
// (or when the version library cannot be loaded). Main thread only.
uint64_t GetFileVersion64(const char* fileName);
