#include "config/friend_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/port_text.h"

namespace {

int AllocationsLeft = 0;
void* FailingAllocate(size_t size) {
  return AllocationsLeft-- > 0 ? std::malloc(size) : nullptr;
}

// The name copy, the hotkey-text copy and the grown storage: whichever fails, the friend is
// skipped whole and nothing leaks (LeakSanitizer watches the native run).
TEST(FriendEntry, FailedAllocationSkipsTheFriendWhole) {
  for (int succeeding = 0; succeeding < 3; ++succeeding) {
    FriendTable table = {0, 0, nullptr};
    AllocationsLeft = succeeding;
    FriendAllocate = FailingAllocate;
    int32_t index = AddFriendEntry(&table, "Alice", ReadFriendValue("10.0.0.7,F5"));
    FriendAllocate = std::malloc;
    EXPECT_EQ(index, -1) << succeeding;
    EXPECT_EQ(table.count, 0) << succeeding;
    EXPECT_EQ(table.capacity, 0) << succeeding;
    EXPECT_EQ(table.items, nullptr) << succeeding;
  }
}

// Only a whole number from 1 to 65535 is a port; anything else leaves the default.
TEST(PortText, AcceptsOnlyPortNumbers) {
  struct Case {
    const char* text;
    int32_t port;  // 0: not a port
  };
  const Case kCases[] = {
      {"17891", 17891},
      {"1", 1},
      {"65535", 65535},
      {" 80\t", 80},
      {"0080", 80},
      {"0", 0},
      {"65536", 0},
      {"70000", 0},
      {"-1", 0},
      {"0x4000", 0},
      {"", 0},
      {"  ", 0},
      {"port", 0},
      {"+42", 0},
      {"42x", 0},
      {"4294967297", 0},
      {"99999999999999999999", 0},
  };
  for (const Case& c : kCases) {
    int32_t port = -7;
    EXPECT_EQ(ReadPortValue(c.text, &port), c.port != 0) << '"' << c.text << '"';
    EXPECT_EQ(port, c.port != 0 ? c.port : -7) << '"' << c.text << '"';
  }
}

}  // namespace
