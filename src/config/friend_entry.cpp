#include "config/friend_entry.h"

#include <cstdlib>
#include <cstring>

#include "scan/scan.h"

namespace {

// A copy in memory from FriendAllocate, or nullptr.
char* CopyText(const char* text) {
  size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(FriendAllocate(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

bool SplitFriendEntry(char* entry, FriendEntry* out) {
  char* equals = std::strchr(entry, '=');
  if (!equals) return false;
  *equals = '\0';
  out->name = entry;
  out->value = equals + 1;

  // Numbers the value does not supply count as 0.
  int32_t a = 0, b = 0, c = 0, d = 0, offset = 0;
  ScanString(out->value, "%d.%d.%d.%d,%n", &a, &b, &c, &d, &offset);
  // Combined whole, without masking: a number above 255 or below 0 spills into the
  // octets to its left. Unsigned, so that the shifts are defined for any value.
  uint32_t address = static_cast<uint32_t>(a);
  address = (address << 8) | static_cast<uint32_t>(b);
  address = (address << 8) | static_cast<uint32_t>(c);
  address = (address << 8) | static_cast<uint32_t>(d);
  out->address = address;

  // The offset indexes the value; keep it inside it whatever the scanner stored.
  int32_t length = static_cast<int32_t>(std::strlen(out->value));
  if (offset < 0) offset = 0;
  if (offset > length) offset = length;
  out->hotkeyOffset = offset;
  return true;
}

int32_t AddFriendEntry(FriendTable* table, char* entry, char** hotkey) {
  *hotkey = nullptr;
  FriendEntry split;
  if (!SplitFriendEntry(entry, &split)) return -1;
  char* hotkeyStart = split.hotkeyOffset ? split.value + split.hotkeyOffset : nullptr;

  // Everything is had before the slot is taken, so a failure leaves no half-filled record.
  char* name = CopyText(split.name);
  char* hotkeyText = CopyText(hotkeyStart ? hotkeyStart : "");
  int32_t index = (name && hotkeyText) ? AppendFriend(table) : -1;
  if (index < 0) {
    std::free(name);
    std::free(hotkeyText);
    return -1;
  }

  Friend& record = table->items[index];
  record.name = name;  // the table owns both strings from here on
  record.hotkeyText = hotkeyText;
  record.address = split.address;
  record.hotkeyId = 0;
  record.sendSocket = kInvalidSocket;
  *hotkey = hotkeyStart;
  return index;
}
