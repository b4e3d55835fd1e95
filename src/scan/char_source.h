// A read-only cursor over the bytes of the scanned text, with one character of push-back.
#pragma once

#include <cstdint>

// Returned by ReadChar at the end of the input; equals no byte value.
constexpr int kEndOfInput = -1;

struct CharSource {
  const unsigned char* cursor;  // next byte to read
  int32_t remaining;            // bytes that may still be read before the length cap
  const unsigned char* base;    // start of the text
};

// The text is not measured up front: its NUL, met while reading, is the end of the input.
void InitCharSource(CharSource* source, const char* text);

// At the end the cursor stays on the NUL (or the cap), so every later read is the end again.
inline int ReadChar(CharSource* source) {
  if (source->remaining == 0 || *source->cursor == 0) return kEndOfInput;
  --source->remaining;
  return *source->cursor++;
}

// Only the character just read is ever pushed back, so the text is never written.
inline void PushBackChar(CharSource* source, int c) {
  if (c == kEndOfInput) return;
  --source->cursor;
  ++source->remaining;
}

// The length of the run of bytes from the cursor that `inRun` accepts, at most `limit`
// (a negative limit sets none); the end of the input ends it. Nothing is consumed.
template <typename InRun>
int32_t RunLength(const CharSource* source, int32_t limit, InRun inRun) {
  int32_t most = limit < 0 || limit > source->remaining ? source->remaining : limit;
  const unsigned char* run = source->cursor;
  int32_t length = 0;
  while (length < most && run[length] != 0 && inRun(run[length])) ++length;
  return length;
}

// Consumes `count` bytes, which a RunLength has measured.
inline void SkipChars(CharSource* source, int32_t count) {
  source->cursor += count;
  source->remaining -= count;
}

// Offset of the next unread byte from the start of the text.
inline int32_t SourceOffset(const CharSource* source) {
  return static_cast<int32_t>(source->cursor - source->base);
}
