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

void ReleaseFriendTable() {
  std::free(Friends.items);
  Friends.items = nullptr;
  Friends.count = 0;
  Friends.capacity = 0;
}

int32_t FindSender(const FriendTable& table, uint32_t address) {
  for (int32_t i = 0; i < table.count; ++i)
    if (table.items[i].address == address) return i;
  return -1;
}
