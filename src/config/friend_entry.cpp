#include "config/friend_entry.h"

#include <cstdlib>
#include <cstring>

namespace {

// A copy in memory from FriendAllocate, or nullptr.
char* CopyText(const char* text) {
  size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(FriendAllocate(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// One number of 0 to 255 at *text (after blanks), advancing past it and the blanks
// after it.
bool ReadOctet(const char** text, uint32_t* octet) {
  const char* at = SkipBlanks(*text);
  if (*at < '0' || *at > '9') return false;
  uint32_t number = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    number = number * 10 + static_cast<uint32_t>(*at - '0');
    if (number > 255) return false;
  }
  *text = SkipBlanks(at);
  *octet = number;
  return true;
}

}  // namespace

FriendValue ReadFriendValue(const char* value) {
  FriendValue out = {false, 0, false, nullptr};
  const char* comma = std::strchr(value, ',');
  if (comma) {
    out.hasComma = true;
    out.hotkey = SkipBlanks(comma + 1);
  }
  const char* end = comma ? comma : value + std::strlen(value);
  const char* at = value;
  uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    uint32_t octet = 0;
    if (!ReadOctet(&at, &octet)) return out;
    address = address << 8 | octet;
    if (part < 3 && *at++ != '.') return out;
  }
  if (at != end) return out;
  out.validAddress = true;
  out.address = address;
  return out;
}

int32_t AddFriendEntry(FriendTable* table, const char* name, const FriendValue& value) {
  // Everything is had before the slot is taken, so a failure leaves no half-filled record.
  char* nameCopy = CopyText(name);
  char* hotkeyText = CopyText(value.hotkey ? value.hotkey : "");
  int32_t index = (nameCopy && hotkeyText) ? AppendFriend(table) : -1;
  if (index < 0) {
    std::free(nameCopy);
    std::free(hotkeyText);
    return -1;
  }

  Friend& record = table->items[index];
  record.name = nameCopy;  // the table owns both strings from here on
  record.hotkeyText = hotkeyText;
  record.address = value.validAddress ? value.address : 0;
  record.hotkeyId = 0;
  record.reach = !value.validAddress ? kReachBadAddress : value.hasComma ? kReachSendable : kReachReceiveOnly;
  record.hotkey = HotkeySpec{0, 0};
  return index;
}
