#include "config/hotkey_register.h"

#include <windows.h>

#include "base/command_ids.h"
#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "config/friend_table.h"
#include "config/hotkey_text.h"

uint16_t ParseHotkeySpec(char** cursor, bool isFriend, int32_t index) {
  HotkeySpec spec = ParseHotkeyText(cursor);
  uint16_t id = ID_HOTKEY_PASTE;
  if (isFriend) {
    // A friend whose id would reach the paste hotkey's own gets no hotkey.
    id = FriendHotkeyId(index);
    if (id == 0) return 0;
    Friends.items[index].hotkeyId = id;  // kept even if registration fails
  }
  // A chord that is taken elsewhere or rejected is simply absent.
  RegisterHotKey(MainWindow, id, spec.modifiers, spec.keyCode);
  return id;
}
