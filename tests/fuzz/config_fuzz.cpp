// Fuzzes the reading of the "Friends" section: the input is the section's text as the
// platform delivers it (NUL-separated entries ending with an empty one, within a
// 10240-byte buffer), taken through the entry split, the hotkey-text parse and the friend
// table exactly as the ini reader does it, into a table of its own that is then released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/friend_entry.h"
#include "config/friend_table.h"
#include "config/hotkey_text.h"

namespace {

constexpr size_t kBufferSize = 10240;

void ReleaseTable(FriendTable* table) {
  for (int32_t i = 0; i < table->count; ++i) {
    std::free(table->items[i].name);
    std::free(table->items[i].hotkeyText);
  }
  std::free(table->items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kBufferSize) return -1;
  // The platform cuts a longer section and always ends the list with two NULs.
  static char buffer[kBufferSize];
  size_t used = size < kBufferSize - 2 ? size : kBufferSize - 2;
  std::memcpy(buffer, data, used);
  std::memset(buffer + used, 0, kBufferSize - used);

  FriendTable table = {0, 0, nullptr};
  for (char* entry = buffer; *entry;) {
    char* next = entry + std::strlen(entry) + 1;
    std::string original = entry;
    char* hotkey = nullptr;
    int32_t index = AddFriendEntry(&table, entry, &hotkey);
    if (index < 0) {
      if (original.find('=') != std::string::npos) abort();  // only a missing "=" skips
    } else {
      Friend& record = table.items[index];
      if (index != table.count - 1 || record.sendSocket != kInvalidSocket || record.hotkeyId != 0) abort();
      if (original.compare(0, std::strlen(record.name), record.name) != 0) abort();
      if (hotkey) {
        // The hotkey text lies inside the entry and was copied whole before the parse cuts it.
        if (hotkey < entry || hotkey >= next || std::strcmp(hotkey, record.hotkeyText) != 0) abort();
        char* cursor = hotkey;
        HotkeySpec spec = ParseHotkeyText(&cursor);
        if (spec.modifiers > 15 || cursor < hotkey || cursor >= next) abort();
        record.hotkeyId = static_cast<uint16_t>(0x4330 + index);
      } else if (record.hotkeyText[0] != '\0') {
        abort();
      }
    }
    entry = next;
  }
  ReleaseTable(&table);
  return 0;
}
