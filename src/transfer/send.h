// Sending the clipboard text to a friend, and the synthetic Ctrl chord.
#pragma once

#include <windows.h>

void SendClipboardToFriend(int32_t index, bool synthesiseCopy);
// The window with the keyboard focus in the foreground thread, or nullptr.
HWND GetFocusedWindow();
// Types Ctrl + letter into whatever has the focus, then waits 50 ms.
void SendCtrlChord(WORD letter);
