// Appending to a fixed, zero-terminated buffer without ever writing past its end.
// Text that does not fit is cut; the buffer always stays terminated.
#pragma once

#include <cstddef>
#include <cstdint>

struct BoundedText {
  char* data;
  size_t capacity;  // bytes, the terminating zero included; at least 1
  size_t length;
};

inline BoundedText StartBoundedText(char* data, size_t capacity) {
  data[0] = 0;
  return BoundedText{data, capacity, 0};
}

inline void AppendText(BoundedText* text, const char* bytes) {
  while (*bytes && text->length + 1 < text->capacity) text->data[text->length++] = *bytes++;
  text->data[text->length] = 0;
}

inline void AppendUnsigned(BoundedText* text, uint32_t value) {
  char digits[11];  // 4294967295 and the terminator
  size_t at = sizeof digits - 1;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  AppendText(text, digits + at);
}
