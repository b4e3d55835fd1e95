// The arithmetic of the friends' and the paste's hotkey ids and menu command ids, in one
// place for the window procedure, the menu, the hotkey registration and the test driver.
#pragma once

#include <cstdint>

// Friend i's hotkey id, ID_HOTKEY_FRIEND_BASE + i, or 0 when the friend gets none: from
// friend 3328 on the id would reach the paste hotkey's own, which it must never take
// over or unregister.
uint16_t FriendHotkeyId(int32_t index);
// The tray menu's ids follow the entries' positions: the friends from IDM_FRIEND_BASE
// on, then the separator, then the paste entry.
uint32_t FriendMenuId(int32_t index);
uint32_t PasteMenuId(int32_t friendCount);

enum CommandKind {
  kCommandNone,    // no friend's and not the paste's
  kCommandFriend,  // send the clipboard to friends index
  kCommandPaste,   // paste the oldest received clip
};

struct Command {
  CommandKind kind;
  int32_t index;  // the friend's, for kCommandFriend; -1 otherwise
};

// What a menu command id means with friendCount friends.
Command ClassifyMenuId(uint32_t id, int32_t friendCount);
// What a hotkey id means with friendCount friends. The paste id is tested first: no
// friend's id reaches it (see FriendHotkeyId).
Command ClassifyHotkeyId(uintptr_t id, int32_t friendCount);
