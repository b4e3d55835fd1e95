// A read-only cursor over the bytes of the scanned text, with one character of push-back.
#pragma once

#include <cstdint>

// Returned by ReadChar at the end of the input; equals no byte value.
constexpr int kEndOfInput = -1;

struct CharSource {
  const unsigned char* cursor;  // next byte to read
  int32_t remaining;            // bytes left; negative once the end has been read
  const unsigned char* base;    // start of the text
};

// The text's length is taken once, here; its NUL is the end of the input.
void InitCharSource(CharSource* source, const char* text);

inline int ReadChar(CharSource* source) {
  if (source->remaining <= 0) {
    // Held at -1 rather than counting further down: every later read is the end again.
    source->remaining = -1;
    return kEndOfInput;
  }
  --source->remaining;
  return *source->cursor++;
}

// Only the character just read is ever pushed back, so the text is never written.
inline void PushBackChar(CharSource* source, int c) {
  if (c == kEndOfInput) return;
  --source->cursor;
  ++source->remaining;
}

// Offset of the next unread byte from the start of the text.
inline int32_t SourceOffset(const CharSource* source) {
  return static_cast<int32_t>(source->cursor - source->base);
}
