// The synthetic Ctrl + letter chord, typed into whatever has the keyboard focus.
#include "transfer/chord.h"

#include "transfer/clipboard_open.h"

BOOL(WINAPI* ReadGuiThreadInfo)(DWORD thread, GUITHREADINFO* info) = GetGUIThreadInfo;

namespace {

// The modifiers the chord changes: Shift, Alt and Windows keys are released before it,
// and its Ctrl-up (VK_CONTROL, the left key) releases a held left Ctrl. A held right Ctrl
// stays down throughout.
const WORD kChangedModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN, VK_LCONTROL};

// An unassigned virtual-key code. Typed while an Alt or Windows key is down, it makes
// that key's release one that followed another key, so the application does not take it
// as a lone Alt (menu mode) and the shell not as a lone Windows key (Start menu).
const WORD kMaskKey = 0xE8;

bool OpensMenuOnLoneRelease(WORD key) {
  return key == VK_LMENU || key == VK_RMENU || key == VK_LWIN || key == VK_RWIN;
}

bool IsExtendedKey(WORD key) {
  return key == VK_RMENU || key == VK_LWIN || key == VK_RWIN;
}

void FillKey(INPUT* record, WORD key, DWORD flags) {
  ZeroMemory(record, sizeof *record);
  record->type = INPUT_KEYBOARD;
  record->ki.wVk = key;
  // The virtual-key code governs; the scan code only travels along (no KEYEVENTF_SCANCODE).
  record->ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  record->ki.dwFlags = flags;
  record->ki.time = 0;  // the system stamps each event
  record->ki.dwExtraInfo = 0;
}

}  // namespace

// Thread 0 names the foreground thread (GetGUIThreadInfo documentation); asking for the
// foreground window's own thread instead fails for a console window, whose owner as the
// system reports it is the client process's thread, without an input queue.
HWND GetFocusedWindow() {
  GUITHREADINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  if (ReadGuiThreadInfo(0, &info) && info.hwndFocus) return info.hwndFocus;
  return GetForegroundWindow();
}

void ChordTargetProcesses(uint32_t target[2]) {
  HWND windows[2] = {GetForegroundWindow(), GetFocusedWindow()};
  for (int i = 0; i < 2; ++i) {
    DWORD process = 0;
    if (windows[i]) GetWindowThreadProcessId(windows[i], &process);
    target[i] = process;
  }
}

UINT HeldModifierKeys(WORD* held) {
  UINT n = 0;
  for (WORD key : kChangedModifiers)
    if (GetAsyncKeyState(key) & 0x8000) held[n++] = key;
  return n;
}

namespace {

// A tap of the mask key when any of the keys is an Alt or Windows key.
UINT FillMaskTap(INPUT* records, const WORD* keys, UINT count) {
  for (UINT i = 0; i < count; ++i)
    if (OpensMenuOnLoneRelease(keys[i])) {
      FillKey(&records[0], kMaskKey, 0);
      FillKey(&records[1], kMaskKey, KEYEVENTF_KEYUP);
      return 2;
    }
  return 0;
}

DWORD ExtendedFlag(WORD key) {
  return IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0;
}

}  // namespace

UINT FillChordInputs(INPUT* records, WORD letter, const WORD* held, UINT heldCount) {
  UINT n = FillMaskTap(records, held, heldCount);
  for (UINT i = 0; i < heldCount; ++i)
    if (held[i] != VK_LCONTROL) FillKey(&records[n++], held[i], KEYEVENTF_KEYUP | ExtendedFlag(held[i]));
  // Ctrl's scan code is looked up before the letter's, and Ctrl goes up before the letter.
  FillKey(&records[n++], VK_CONTROL, 0);
  FillKey(&records[n++], letter, 0);
  FillKey(&records[n++], VK_CONTROL, KEYEVENTF_KEYUP);
  FillKey(&records[n++], letter, KEYEVENTF_KEYUP);
  // The user still holds these keys: down again, so that the next tap of the hotkey is
  // the hotkey again and not the bare key. Masked, so that their later release opens no
  // menu either.
  for (UINT i = 0; i < heldCount; ++i) FillKey(&records[n++], held[i], ExtendedFlag(held[i]));
  n += FillMaskTap(records + n, held, heldCount);
  return n;
}

// One SendInput call, right after the held keys were read: its events go into the input
// stream together, with none of the user's in between, so a key the user lets go of
// after that reading is released after the re-press, never before it. The application
// reads the keys' state as of each key message it takes (GetKeyState), so it sees Ctrl
// and the letter alone, however late it takes them.
// The pause answers sent messages: a clipboard reader's render request waits for it
// otherwise, holding the clipboard open against the application's own Ctrl+V.
bool SendCtrlChord(WORD letter) {
  WORD held[kMaxHeldModifiers];
  UINT heldCount = HeldModifierKeys(held);
  INPUT records[kMaxChordInputs];
  UINT n = FillChordInputs(records, letter, held, heldCount);
  bool typed = SendInput(n, records, sizeof(INPUT)) == n;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kChordPauseMs) WaitStepHandlingSentMessages();
  return typed;
}
