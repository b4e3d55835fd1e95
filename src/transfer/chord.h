// The synthetic Ctrl + letter chord, typed into whatever has the keyboard focus.
#pragma once

#include <windows.h>

// The window with the keyboard focus in the foreground thread, or nullptr.
HWND GetFocusedWindow();
// Types Ctrl + letter into whatever has the focus, then waits 50 ms. Shift, Alt and
// Windows keys still held (those of the hotkey just pressed) are released first, so
// that the application sees Ctrl + letter alone.
void SendCtrlChord(WORD letter);

const DWORD kChordPauseMs = 50;
const UINT kMaxChordInputs = 12;  // the mask key, six modifier releases, the four chord records
// Which of left and right Shift, Alt and Windows keys are down now; returns how many
// virtual-key codes it wrote to held (room for six).
UINT HeldModifierKeys(WORD* held);
// Fills the records of one SendInput call: when an Alt or Windows key is held, a press
// and release of an unassigned key (so that releasing it opens no menu); a key-up for
// each held key; then Ctrl down, letter down, Ctrl up, letter up. Returns the number of
// records.
UINT FillChordInputs(INPUT* records, WORD letter, const WORD* held, UINT heldCount);
