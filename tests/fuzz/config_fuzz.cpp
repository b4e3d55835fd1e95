// Fuzzes the configuration reader's use of the scanner: a friend entry's value read with
// "%d.%d.%d.%d,%n". The hotkey text is found at the offset %n stores, so that offset must
// lie within the value whatever the value is.
//
// TODO: fuzz the whole ini reading path once the configuration reader has a portable entry
// point that takes the file's text rather than reading Tessaloranth.ini itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return -1;
  std::string value(reinterpret_cast<const char*>(data), size);
  const size_t length = strlen(value.c_str());
  int32_t field[4] = {0, 0, 0, 0};
  int32_t hotkeyOffset = -1;
  int result =
      ScanString(value.c_str(), "%d.%d.%d.%d,%n", &field[0], &field[1], &field[2], &field[3], &hotkeyOffset);
  if (result < -1 || result > 5) abort();
  if ((result == 5) != (hotkeyOffset >= 0)) abort();
  if (result == 5 && static_cast<size_t>(hotkeyOffset) > length) abort();
  return 0;
}
