#include "config/friend_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Eleven friends: the storage grows five times and every record keeps its fields.
TEST(FriendTable, GrowsByHalfAgainAndKeepsRecords) {
  FriendTable table = {0, 0, nullptr};
  std::vector<int32_t> capacities;
  char names[11][8];
  for (int i = 0; i < 11; ++i) {
    int32_t index = AppendFriend(&table);
    ASSERT_EQ(index, i);
    snprintf(names[i], sizeof names[i], "f%d", i);
    table.items[index] = Friend{names[i],
                                names[i],
                                static_cast<uint32_t>(0x0A000000 + i),
                                static_cast<uint16_t>(0x4330 + i),
                                kReachSendable,
                                HotkeySpec{0, 0}};
    if (capacities.empty() || capacities.back() != table.capacity) capacities.push_back(table.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 3, 6, 10, 16}));
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(table.items[i].name, names[i]);
    EXPECT_EQ(table.items[i].address, static_cast<uint32_t>(0x0A000000 + i));
    EXPECT_EQ(table.items[i].hotkeyId, 0x4330 + i);
  }
  EXPECT_EQ(FindSender(table, 0x0A000003), 3);
  EXPECT_EQ(FindSender(table, 0x0B000000), -1);
  table.items[5].address = 0x0A000002;  // two rows with one address: the lower index wins
  EXPECT_EQ(FindSender(table, 0x0A000002), 2);
  table.items[2].reach = kReachBadAddress;  // an address that could not be read names nobody
  EXPECT_EQ(FindSender(table, 0x0A000002), 5);
  free(table.items);
}
