#include "config/friend_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_problems.h"
#include "config/port_text.h"

namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

struct EntryCase {
  const char* entry;
  const char* name;
  uint32_t address;
  const char* hotkey;  // nullptr: the value has no hotkey part
};

const EntryCase kEntryCases[] = {
    {"Alice=10.0.0.7", "Alice", Ip(10, 0, 0, 7), nullptr},
    {"Alice=10.0.0.7,F5", "Alice", Ip(10, 0, 0, 7), "F5"},
    {"Alice= 10 . 0 . 0 . 7 , CTRL+B", "Alice", Ip(10, 0, 0, 7), "CTRL+B"},
    {"Alice=10.0.0.7,", "Alice", Ip(10, 0, 0, 7), ""},      // a comma alone is a hotkey part
    {"Alice=10.0.0.7, \t ", "Alice", Ip(10, 0, 0, 7), ""},  // and so is a comma with blanks
    {"Alice=10.0.0.7,CTRL+F5 more words", "Alice", Ip(10, 0, 0, 7), "CTRL+F5 more words"},
    // Numbers are combined without masking: out-of-range ones spill to the left.
    {"A=192.168.1.300", "A", Ip(192, 168, 1, 44), nullptr},
    {"A=1.2.3.256", "A", Ip(1, 2, 3, 0), nullptr},
    {"A=1.2.3.-1", "A", 0xFFFFFFFF, nullptr},
    {"A=+1.2.3.4", "A", Ip(1, 2, 3, 4), nullptr},
    // Numbers the value does not supply count as 0.
    {"A=10.1", "A", Ip(10, 1, 0, 0), nullptr},
    {"A=", "A", 0, nullptr},
    {"A=,F5", "A", 0, nullptr},
    // The name ends at the first "="; a second one in the value stops the scan.
    {"A=B=1.2.3.4,F1", "A", 0, nullptr},
    {"A=1.2.3.4=,F1", "A", Ip(1, 2, 3, 4), nullptr},
    {"=1.2.3.4,F1", "", Ip(1, 2, 3, 4), "F1"},
};

TEST(FriendEntry, AddsOneRecordPerEntry) {
  FriendTable table = {0, 0, nullptr};
  int32_t expected = 0;
  for (const EntryCase& c : kEntryCases) {
    std::string buffer = c.entry;
    char* hotkey = reinterpret_cast<char*>(1);
    ASSERT_EQ(AddFriendEntry(&table, buffer.data(), &hotkey), expected) << c.entry;
    const Friend& record = table.items[expected++];
    EXPECT_STREQ(record.name, c.name) << c.entry;
    EXPECT_EQ(record.address, c.address) << c.entry;
    EXPECT_STREQ(record.hotkeyText, c.hotkey ? c.hotkey : "") << c.entry;
    EXPECT_EQ(record.hotkeyId, 0) << c.entry;
    EXPECT_EQ(record.sendSocket, kInvalidSocket) << c.entry;
    if (c.hotkey) {
      // The hotkey text the caller parses lies inside the entry, at the copied text.
      ASSERT_NE(hotkey, nullptr) << c.entry;
      EXPECT_GT(hotkey, buffer.data());
      EXPECT_LE(hotkey, buffer.data() + buffer.size());
      EXPECT_STREQ(hotkey, c.hotkey) << c.entry;
    } else {
      EXPECT_EQ(hotkey, nullptr) << c.entry;
    }
    // The record owns copies, not pointers into the entry.
    buffer.assign(buffer.size(), 'x');
    EXPECT_STREQ(record.name, c.name);
  }
  for (int32_t i = 0; i < table.count; ++i) {
    std::free(table.items[i].name);
    std::free(table.items[i].hotkeyText);
  }
  std::free(table.items);
}

TEST(FriendEntry, EntryWithoutEqualsIsSkipped) {
  FriendTable table = {0, 0, nullptr};
  char entry[] = "Alice 10.0.0.7,F5";
  char* hotkey = entry;
  EXPECT_EQ(AddFriendEntry(&table, entry, &hotkey), -1);
  EXPECT_EQ(hotkey, nullptr);
  EXPECT_STREQ(entry, "Alice 10.0.0.7,F5");
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.items, nullptr);
}

int AllocationsLeft = 0;
void* FailingAllocate(size_t size) {
  return AllocationsLeft-- > 0 ? std::malloc(size) : nullptr;
}

// The name copy, the hotkey-text copy and the grown storage: whichever fails, the friend is
// skipped whole and nothing leaks (LeakSanitizer watches the native run).
TEST(FriendEntry, FailedAllocationSkipsTheFriendWhole) {
  for (int succeeding = 0; succeeding < 3; ++succeeding) {
    FriendTable table = {0, 0, nullptr};
    char entry[] = "Alice=10.0.0.7,F5";
    char* hotkey = entry;
    AllocationsLeft = succeeding;
    FriendAllocate = FailingAllocate;
    int32_t index = AddFriendEntry(&table, entry, &hotkey);
    FriendAllocate = std::malloc;
    EXPECT_EQ(index, -1) << succeeding;
    EXPECT_EQ(hotkey, nullptr) << succeeding;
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

TEST(FriendAddress, OnlyFourDottedNumbersAreAnAddress) {
  struct Case {
    const char* value;
    bool dotted;
  } const kCases[] = {
      {"10.0.0.9", true},           {"10.0.0.9,CTRL+F1", true},
      {"255.255.255.255,", true},   {"0.0.0.0", true},
      {"fileserver", false},        {"::1", false},
      {"10.0.0.9:17891", false},    {"10.0.0", false},
      {"10.0.0.256", false},        {"1.2.3.4.5", false},
      {"-1.0.0.1", false},          {"", false},
      {"10.0.0.9 ,CTRL+F1", false}, {"4294967297.0.0.1", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(IsDottedAddress(c.value), c.dotted) << c.value;
}

}  // namespace
