// Fuzzes the reading of Tessaloranth.ini: the input is the file's bytes, taken through the
// decoding, the sections and keys, the friends' values and hotkeys and the problem list
// exactly as the program reads them, into a configuration that is then released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/configuration.h"

namespace {

// Latin-1 stands in for the system's code page.
size_t Latin1(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
  for (size_t i = 0; i < length && i < capacity; ++i) out[i] = bytes[i];
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return -1;
  Configuration configuration;
  ParseConfiguration(data, size, Latin1, &configuration);
  if (configuration.port < 1 || configuration.port > 65535) abort();
  if ((configuration.sharedKey == kKeyGiven) != (configuration.passphrase != nullptr)) abort();
  if (configuration.pasteHotkeyText[0] && configuration.pasteHotkey.keyCode == 0) abort();
  for (int32_t i = 0; i < configuration.friends.count; ++i) {
    const Friend& record = configuration.friends.items[i];
    if (!record.name || !record.hotkeyText) abort();
    if (record.reach == kReachBadAddress && record.address != 0) abort();
    if (record.hotkeyId != 0 && record.hotkey.keyCode == 0) abort();
    if (record.hotkey.modifiers > 15) abort();
  }
  if (configuration.problems.count < 0) abort();
  ReleaseConfiguration(&configuration);
  return 0;
}
