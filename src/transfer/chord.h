// The synthetic Ctrl + letter chord, typed into whatever has the keyboard focus.
#pragma once

#include <windows.h>

// The window with the keyboard focus in the foreground thread, or nullptr.
HWND GetFocusedWindow();
// Types Ctrl + letter into whatever has the focus, then waits 50 ms. Shift, Alt and
// Windows keys still held (those of the hotkey just pressed) are released first, so
// that the application sees Ctrl + letter alone; every modifier held before is pressed
// again after it, so that the user can tap the hotkey's key again.
void SendCtrlChord(WORD letter);

const DWORD kChordPauseMs = 50;
const UINT kMaxHeldModifiers = 7;
// Two mask taps, six releases, the four chord records and seven presses.
const UINT kMaxChordInputs = 2 + 6 + 4 + kMaxHeldModifiers + 2;
// Which of left and right Shift, Alt and Windows keys and the left Ctrl key are down
// now; returns how many virtual-key codes it wrote to held (room for kMaxHeldModifiers).
UINT HeldModifierKeys(WORD* held);
// Fills the records of one SendInput call: when an Alt or Windows key is held, a press
// and release of an unassigned key (so that releasing it opens no menu); a key-up for
// each held key but Ctrl; then Ctrl down, letter down, Ctrl up, letter up; then a
// key-down for each held key, and again the unassigned key's tap when an Alt or Windows
// key is among them. Returns the number of records.
UINT FillChordInputs(INPUT* records, WORD letter, const WORD* held, UINT heldCount);
