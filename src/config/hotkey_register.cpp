#include "config/hotkey_register.h"

#include <windows.h>

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "config/friend_table.h"
#include "config/hotkey_text.h"

uint16_t ParseHotkeySpec(char** cursor, bool isFriend, int32_t index) {
  HotkeySpec spec = ParseHotkeyText(cursor);
  uint16_t id = ID_HOTKEY_PASTE;
  if (isFriend) {
    // From friend 3328 on, the id would reach the paste hotkey's own; such a friend gets
    // no hotkey rather than one that takes over or unregisters the paste hotkey.
    if (index < 0 || ID_HOTKEY_FRIEND_BASE + index >= ID_HOTKEY_PASTE) return 0;
    id = static_cast<uint16_t>(ID_HOTKEY_FRIEND_BASE + index);
    Friends.items[index].hotkeyId = id;  // kept even if registration fails
  }
  // A chord that is taken elsewhere or rejected is simply absent.
  RegisterHotKey(MainWindow, id, spec.modifiers, spec.keyCode);
  return id;
}
