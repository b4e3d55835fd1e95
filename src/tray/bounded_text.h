// Appending to a fixed, zero-terminated buffer of narrow or 16-bit characters without
// ever writing past its end. Text that does not fit is cut; the buffer always stays
// terminated. Narrow bytes appended to a 16-bit buffer become the characters of the same
// value (no code page).
#pragma once

#include <cstddef>
#include <cstdint>

template <typename Char>
struct BoundedText {
  Char* data;
  size_t capacity;  // characters, the terminating zero included; at least 1
  size_t length;
};

template <typename Char>
BoundedText<Char> StartBoundedText(Char* data, size_t capacity) {
  data[0] = 0;
  return BoundedText<Char>{data, capacity, 0};
}

template <typename Char>
void AppendChar(BoundedText<Char>* text, Char c) {
  if (text->length + 1 < text->capacity) text->data[text->length++] = c;
  text->data[text->length] = 0;
}

// Appends the bytes up to their NUL.
template <typename Char>
void AppendText(BoundedText<Char>* text, const char* bytes) {
  for (; *bytes && text->length + 1 < text->capacity; ++bytes)
    text->data[text->length++] = static_cast<Char>(static_cast<unsigned char>(*bytes));
  text->data[text->length] = 0;
}

template <typename Char>
void AppendUnsigned(BoundedText<Char>* text, uint32_t value) {
  char digits[11];  // 4294967295 and the terminator
  size_t at = sizeof digits - 1;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  AppendText(text, digits + at);
}

template <typename Char>
void AppendSigned(BoundedText<Char>* text, int32_t value) {
  if (value < 0) AppendChar(text, static_cast<Char>('-'));
  AppendUnsigned(text, value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
}
