// The synthetic Ctrl + letter chord, typed into whatever has the keyboard focus.
#pragma once

#include <windows.h>

#include <cstdint>

// GetGUIThreadInfo, replaced by tests: a console window's owning thread has no input
// queue, and Wine cannot show that.
extern BOOL(WINAPI* ReadGuiThreadInfo)(DWORD thread, GUITHREADINFO* info);

// The window that keys typed now reach: the focused window of the foreground thread, or
// the foreground window itself when that thread names none (a console window); nullptr
// when there is no foreground window.
HWND GetFocusedWindow();
// The processes keys typed now reach: the foreground window's and the focused window's
// (0 for none), as a paste's targets.
void ChordTargetProcesses(uint32_t target[2]);
// Types Ctrl + letter into whatever has the focus, then waits 50 ms handling the messages
// other threads send (a clipboard reader's render request among them). Shift, Alt and
// Windows keys still held (those of the hotkey just pressed) are released first, so that
// the application sees Ctrl + letter alone; every modifier held before is pressed again
// after it, so that the user can tap the hotkey's key again. Returns false when the
// system did not take the keys (nothing was typed).
bool SendCtrlChord(WORD letter);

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
