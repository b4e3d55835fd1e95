#include "base/command_ids.h"

#include "base/identifiers.h"

namespace {

const Command kNoCommand = {kCommandNone, -1};

// Friend index for an id counted from base, or -1. Unsigned arithmetic: an id below
// base wraps to a large offset and is no friend's.
int32_t FriendAt(uintptr_t id, uintptr_t base, int32_t friendCount) {
  uintptr_t offset = id - base;
  return friendCount > 0 && offset < static_cast<uintptr_t>(friendCount) ? static_cast<int32_t>(offset) : -1;
}

}  // namespace

uint16_t FriendHotkeyId(int32_t index) {
  if (index < 0 || ID_HOTKEY_FRIEND_BASE + index >= ID_HOTKEY_PASTE) return 0;
  return static_cast<uint16_t>(ID_HOTKEY_FRIEND_BASE + index);
}

uint32_t FriendMenuId(int32_t index) {
  return static_cast<uint32_t>(IDM_FRIEND_BASE + index);
}

uint32_t PasteMenuId(int32_t friendCount) {
  return static_cast<uint32_t>(IDM_FRIEND_BASE + friendCount + 1);
}

Command ClassifyMenuId(uint32_t id, int32_t friendCount) {
  int32_t index = FriendAt(id, IDM_FRIEND_BASE, friendCount);
  if (index >= 0) return Command{kCommandFriend, index};
  if (id == PasteMenuId(friendCount)) return Command{kCommandPaste, -1};
  return kNoCommand;
}

Command ClassifyHotkeyId(uintptr_t id, int32_t friendCount) {
  if (id == ID_HOTKEY_PASTE) return Command{kCommandPaste, -1};
  int32_t index = FriendAt(id, ID_HOTKEY_FRIEND_BASE, friendCount);
  if (index >= 0) return Command{kCommandFriend, index};
  return kNoCommand;
}
