#include "config/hotkey_register.h"

#include <windows.h>

#include <cstring>

#include "base/command_ids.h"
#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "config/config_problems.h"
#include "config/friend_table.h"
#include "config/hotkey_text.h"

char PasteHotkeyText[kPasteHotkeyTextCapacity] = "";

namespace {

// The chords this program holds, one per friend that got its hotkey (by friend index)
// and the paste's; 0 for none. Two entries of the ini that name one chord would
// otherwise leave the second silently without its hotkey.
const int32_t kFriendHotkeys = ID_HOTKEY_PASTE - ID_HOTKEY_FRIEND_BASE;
uint32_t FriendChords[kFriendHotkeys];
uint32_t PasteChord = 0;

uint32_t ChordOf(const HotkeySpec& spec) {
  return spec.modifiers << 8 | spec.keyCode;
}

// The friend that holds chord (-1 for the paste hotkey), or -2 when no entry does.
int32_t ChordHolder(uint32_t chord, int32_t before) {
  if (PasteChord == chord) return -1;
  for (int32_t i = 0; i < before && i < kFriendHotkeys; ++i)
    if (FriendChords[i] == chord) return i;
  return -2;
}

void CopyPasteText(const char* text) {
  CopyUtf8Cut(PasteHotkeyText, kPasteHotkeyTextCapacity, text, std::strlen(text));
}

}  // namespace

void ForgetRegisteredChords() {
  std::memset(FriendChords, 0, sizeof FriendChords);
  PasteChord = 0;
  PasteHotkeyText[0] = '\0';
}

uint16_t ParseHotkeySpec(char** cursor, bool isFriend, int32_t index) {
  const char* text = *cursor;
  if (!isFriend) CopyPasteText("");
  bool empty = *text == '\0';
  char whole[kProblemTextCapacity];  // the text as written, before parsing cuts it
  CopyUtf8Cut(whole, sizeof whole, text, std::strlen(text));
  HotkeySpec spec = ParseHotkeyText(cursor);
  uint16_t id = ID_HOTKEY_PASTE;
  char* shortcut = nullptr;  // the text the menu shows for a friend
  if (isFriend) {
    // A friend whose id would reach the paste hotkey's own gets no hotkey.
    id = FriendHotkeyId(index);
    if (id == 0) return 0;
    Friends.items[index].hotkeyId = id;  // kept even if registration fails
    shortcut = Friends.items[index].hotkeyText;
  }
  if (empty) return id;  // no hotkey asked for: nothing to register, nothing wrong

  int32_t problemFriend = isFriend ? index : -1;
  uint32_t chord = ChordOf(spec);
  // The paste hotkey is read first: no entry can hold its chord before it.
  int32_t holder = isFriend ? ChordHolder(chord, index) : -2;
  if (spec.keyCode == 0) {
    AddConfigProblem(&StartupProblems, kProblemHotkeyText, problemFriend, -1, whole);
  } else if (holder != -2) {
    AddConfigProblem(&StartupProblems, kProblemHotkeyShared, problemFriend, holder, text);
  } else if (!RegisterHotKey(MainWindow, id, spec.modifiers, spec.keyCode)) {
    AddConfigProblem(&StartupProblems, kProblemHotkeyTaken, problemFriend, -1, text);
  } else {
    if (!isFriend) {
      PasteChord = chord;
      CopyPasteText(text);
    } else if (index < kFriendHotkeys) {
      FriendChords[index] = chord;
    }
    return id;
  }
  if (shortcut) shortcut[0] = '\0';  // the menu shows no chord that never fires
  return id;
}
