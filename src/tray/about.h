// The About box.
#pragma once

#include <windows.h>

#include <cstdint>

extern char AboutText[4096];

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// dwFileVersionMS in the high 32 bits, dwFileVersionLS in the low; 0 when unreadable.
uint64_t GetFileVersion64(const char* fileName);
