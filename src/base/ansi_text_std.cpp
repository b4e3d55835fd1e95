// Latin-1 stands in for the ANSI code page where there is no platform to ask.
#include "base/ansi_text.h"

#include "base/utf_text.h"

size_t AnsiToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
  for (size_t i = 0; i < length && i < capacity; ++i) out[i] = bytes[i];
  return length;
}

size_t Utf16ToAnsi(const char16_t* units, size_t length, uint8_t* out, size_t capacity, bool* lossy) {
  // One byte a character, a surrogate pair being one character.
  size_t needed = 0;
  for (size_t at = 0; at < length; ++needed) at += Utf16CharactersLength(units + at, length - at, 1);
  *lossy = false;
  for (size_t at = 0, i = 0; at < length; ++i) {
    size_t next = Utf16CharactersLength(units + at, length - at, 1);
    bool inCodePage = next == 1 && units[at] <= 0xFF;
    *lossy = *lossy || !inCodePage;
    if (needed <= capacity) out[i] = inCodePage ? static_cast<uint8_t>(units[at]) : '?';
    at += next;
  }
  return needed;
}
