#include "base/command_ids.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandIds, FriendHotkeyIdsStopBelowThePasteHotkey) {
  EXPECT_EQ(FriendHotkeyId(0), 0x4330);
  EXPECT_EQ(FriendHotkeyId(2), 0x4332);
  EXPECT_EQ(FriendHotkeyId(3327), 0x502F);  // the last one below 0x5030
  EXPECT_EQ(FriendHotkeyId(3328), 0);       // would be the paste hotkey's own
  EXPECT_EQ(FriendHotkeyId(-1), 0);
  EXPECT_EQ(FriendHotkeyId(INT32_MAX), 0);
}

TEST(CommandIds, MenuIdsFollowTheEntriesAndTheSeparator) {
  EXPECT_EQ(FriendMenuId(0), 1424u);
  EXPECT_EQ(FriendMenuId(2), 1426u);
  EXPECT_EQ(PasteMenuId(0), 1425u);  // 1424 is then the separator's position
  EXPECT_EQ(PasteMenuId(3), 1428u);
}

TEST(CommandIds, IncomingIdsAreClassifiedAgainstTheFriendCount) {
  struct Case {
    bool hotkey;
    uintptr_t id;
    int32_t friends;
    CommandKind kind;
    int32_t index;
  } cases[] = {
      {false, 1424, 3, kCommandFriend, 0},     {false, 1426, 3, kCommandFriend, 2},
      {false, 1427, 3, kCommandNone, -1},  // the separator
      {false, 1428, 3, kCommandPaste, -1},     {false, 1424, 0, kCommandNone, -1},
      {false, 1425, 0, kCommandPaste, -1},     {false, 1423, 3, kCommandNone, -1},
      {false, 104, 3, kCommandNone, -1},  // About is the window's own
      {false, 9999, 3, kCommandNone, -1},      {true, 0x5030, 0, kCommandPaste, -1},
      {true, 0x5030, 5000, kCommandPaste, -1},  // the paste id before any friend's
      {true, 0x4330, 1, kCommandFriend, 0},    {true, 0x4331, 1, kCommandNone, -1},
      {true, 0x432F, 1, kCommandNone, -1},     {true, 0x1234, 3, kCommandNone, -1},
      {true, 0, 3, kCommandNone, -1},
  };
  for (const Case& c : cases) {
    Command got =
        c.hotkey ? ClassifyHotkeyId(c.id, c.friends) : ClassifyMenuId(static_cast<uint32_t>(c.id), c.friends);
    EXPECT_EQ(got.kind, c.kind) << (c.hotkey ? "hotkey " : "menu ") << c.id << " of " << c.friends;
    EXPECT_EQ(got.index, c.index) << (c.hotkey ? "hotkey " : "menu ") << c.id << " of " << c.friends;
  }
}

}  // namespace
