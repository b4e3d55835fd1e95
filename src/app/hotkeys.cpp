#include "app/hotkeys.h"

#include "base/identifiers.h"
#include "config/config.h"
#include "config/friend_table.h"

BOOL(WINAPI* RegisterHotkeyCall)(HWND, int, UINT, UINT) = RegisterHotKey;

namespace {

// Without MOD_NOREPEAT each auto-repeat of a held key is a new hotkey (a held paste
// hotkey would empty the queue). Windows Vista does not know the flag: there the chord is
// registered without it.
bool RegisterChord(HWND window, int id, const HotkeySpec& chord) {
  return RegisterHotkeyCall(window, id, chord.modifiers | kModNoRepeat, chord.keyCode) ||
         RegisterHotkeyCall(window, id, chord.modifiers, chord.keyCode);
}

}  // namespace

void RegisterHotkeys(HWND window, ConfigProblems* problems) {
  if (PasteHotkey.keyCode != 0 && !RegisterChord(window, ID_HOTKEY_PASTE, PasteHotkey)) {
    AddConfigProblem(problems, kProblemHotkeyTaken, -1, -1, PasteHotkeyText);
    PasteHotkeyText[0] = '\0';
  }
  for (int32_t i = 0; i < Friends.count; ++i) {
    Friend& record = Friends.items[i];
    if (record.hotkeyId == 0 || RegisterChord(window, record.hotkeyId, record.hotkey)) continue;
    AddConfigProblem(problems, kProblemHotkeyTaken, i, -1, record.hotkeyText);
    record.hotkeyId = 0;
  }
}

void UnregisterHotkeys(HWND window) {
  if (PasteHotkey.keyCode != 0) UnregisterHotKey(window, ID_HOTKEY_PASTE);
  for (int32_t i = 0; i < Friends.count; ++i)
    if (Friends.items[i].hotkeyId != 0) UnregisterHotKey(window, Friends.items[i].hotkeyId);
}
