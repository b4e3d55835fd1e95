#include "config/friend_table.h"

#include <cstdlib>
#include <cstring>

FriendTable Friends = {0, 0, nullptr};
void* (*FriendAllocate)(size_t size) = std::malloc;

int32_t AppendFriend(FriendTable* table) {
  if (table->count == table->capacity) {
    int32_t capacity = (table->capacity * 3 + 3) / 2;
    auto* items = static_cast<Friend*>(FriendAllocate(sizeof(Friend) * capacity));
    if (!items) return -1;
    if (table->count) std::memcpy(items, table->items, sizeof(Friend) * table->count);
    std::free(table->items);
    table->items = items;
    table->capacity = capacity;
  }
  return table->count++;
}

void ReleaseFriends(FriendTable* table) {
  for (int32_t i = 0; i < table->count; ++i) {
    std::free(table->items[i].name);
    std::free(table->items[i].hotkeyText);
  }
  std::free(table->items);
  *table = FriendTable{0, 0, nullptr};
}

void ReleaseFriendTable() {
  std::free(Friends.items);
  Friends = FriendTable{0, 0, nullptr};
}

int32_t FindSender(const FriendTable& table, uint32_t address) {
  for (int32_t i = 0; i < table.count; ++i)
    if (table.items[i].address == address && table.items[i].reach != kReachBadAddress) return i;
  return -1;
}
