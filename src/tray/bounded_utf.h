// Appending UTF-8 and UTF-16 text to a bounded buffer one whole character at a time: a
// character that does not fit is left out with everything after it, so that a cut never
// leaves half a character (a lone surrogate, a broken UTF-8 sequence).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/utf_text.h"
#include "tray/bounded_text.h"

// From here on the text takes nothing more.
template <typename Char>
void CloseBoundedText(BoundedText<Char>* text) {
  text->capacity = text->length + 1;
}

inline void AppendUtf16(BoundedText<char16_t>* text, const char16_t* units, size_t length) {
  size_t room = text->capacity - 1 - text->length;
  size_t fits = Utf16CutLength(units, length, room);
  for (size_t i = 0; i < fits; ++i) text->data[text->length++] = units[i];
  text->data[text->length] = 0;
  if (fits < length) CloseBoundedText(text);
}

// The UTF-8 bytes up to their NUL, decoded; an ill-formed byte becomes U+FFFD.
inline void AppendUtf8(BoundedText<char16_t>* text, const char* utf8) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
  size_t length = std::strlen(utf8);
  for (size_t at = 0; at < length;) {
    size_t sequence = Utf8SequenceLength(bytes + at, length - at);
    if (sequence == 0) sequence = 1;
    char16_t units[2];
    AppendUtf16(text, units, Utf8ToUtf16(bytes + at, sequence, units, 2));
    at += sequence;
  }
}

// UTF-8 bytes up to their NUL, whole sequences only.
inline void AppendUtf8Bytes(BoundedText<char>* text, const char* utf8) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
  size_t length = std::strlen(utf8);
  size_t fits = Utf8CutLength(bytes, length, text->capacity - 1 - text->length);
  std::memcpy(text->data + text->length, utf8, fits);
  text->length += fits;
  text->data[text->length] = 0;
  if (fits < length) CloseBoundedText(text);
}
