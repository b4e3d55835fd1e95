// The synthetic Ctrl + letter chord, typed into whatever has the keyboard focus.
#include "transfer/chord.h"

namespace {

const WORD kReleasedModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN};

// An unassigned virtual-key code. Typed before a held Alt or Windows key is released, it
// makes that release one that followed another key, so the application does not take it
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

HWND GetFocusedWindow() {
  HWND foreground = GetForegroundWindow();
  if (!foreground) return nullptr;
  DWORD thread = GetWindowThreadProcessId(foreground, nullptr);
  if (!thread) return nullptr;
  GUITHREADINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  return info.hwndFocus;
}

UINT HeldModifierKeys(WORD* held) {
  UINT n = 0;
  for (WORD key : kReleasedModifiers)
    if (GetAsyncKeyState(key) & 0x8000) held[n++] = key;
  return n;
}

UINT FillChordInputs(INPUT* records, WORD letter, const WORD* held, UINT heldCount) {
  UINT n = 0;
  for (UINT i = 0; i < heldCount; ++i)
    if (OpensMenuOnLoneRelease(held[i])) {
      FillKey(&records[n++], kMaskKey, 0);
      FillKey(&records[n++], kMaskKey, KEYEVENTF_KEYUP);
      break;
    }
  for (UINT i = 0; i < heldCount; ++i) {
    WORD key = held[i];
    FillKey(&records[n++], key, KEYEVENTF_KEYUP | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0));
  }
  // Ctrl's scan code is looked up before the letter's, and Ctrl goes up before the letter.
  FillKey(&records[n++], VK_CONTROL, 0);
  FillKey(&records[n++], letter, 0);
  FillKey(&records[n++], VK_CONTROL, KEYEVENTF_KEYUP);
  FillKey(&records[n++], letter, KEYEVENTF_KEYUP);
  return n;
}

void SendCtrlChord(WORD letter) {
  WORD held[6];
  UINT heldCount = HeldModifierKeys(held);
  INPUT records[kMaxChordInputs];
  UINT n = FillChordInputs(records, letter, held, heldCount);
  SendInput(n, records, sizeof(INPUT));
  Sleep(kChordPauseMs);
}
