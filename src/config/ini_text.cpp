#include "config/ini_text.h"

#include "base/utf_text.h"

namespace {

enum IniEncoding { kIniNarrow, kIniUtf8Marked, kIniUtf16Little, kIniUtf16Big };

const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
const char16_t kUtf16Mark = 0xFEFF;

IniEncoding DetectMark(const uint8_t* bytes, size_t length) {
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kIniUtf16Little;
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kIniUtf16Big;
  if (length >= 3 && bytes[0] == kUtf8Mark[0] && bytes[1] == kUtf8Mark[1] && bytes[2] == kUtf8Mark[2])
    return kIniUtf8Marked;
  return kIniNarrow;
}

size_t LineLength(const uint8_t* bytes, size_t length) {
  size_t at = 0;
  while (at < length && bytes[at] != '\n') ++at;
  return at < length ? at + 1 : at;
}

bool IsAscii(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (bytes[i] >= 0x80) return false;
  return true;
}

// Appends one unit while it fits; counts it either way.
void Put(char16_t unit, char16_t* out, size_t capacity, size_t* needed) {
  if (*needed < capacity) out[*needed] = unit;
  ++*needed;
}

size_t DecodeUtf16(const uint8_t* bytes, size_t length, bool bigEndian, char16_t* out, size_t capacity) {
  size_t needed = 0;
  for (size_t at = 2; at + 1 < length; at += 2) {
    uint8_t first = bytes[at], second = bytes[at + 1];
    Put(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first), out, capacity, &needed);
  }
  return needed;
}

size_t Remaining(size_t capacity, size_t used) {
  return used < capacity ? capacity - used : 0;
}

}  // namespace

bool IniNeedsUtf16Copy(const uint8_t* bytes, size_t length) {
  IniEncoding mark = DetectMark(bytes, length);
  if (mark != kIniNarrow) return mark != kIniUtf16Little;
  for (size_t at = 0; at < length;) {
    size_t line = LineLength(bytes + at, length - at);
    if (!IsAscii(bytes + at, line) && IsValidUtf8(bytes + at, line)) return true;
    at += line;
  }
  return false;
}

size_t DecodeIniText(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, char16_t* out,
                     size_t capacity) {
  size_t needed = 0;
  Put(kUtf16Mark, out, capacity, &needed);
  IniEncoding mark = DetectMark(bytes, length);
  if (mark == kIniUtf16Little || mark == kIniUtf16Big)
    return needed +
           DecodeUtf16(bytes, length, mark == kIniUtf16Big, out + needed, Remaining(capacity, needed));
  size_t at = mark == kIniUtf8Marked ? sizeof kUtf8Mark : 0;
  while (at < length) {
    size_t line = LineLength(bytes + at, length - at);
    char16_t* to = needed < capacity ? out + needed : nullptr;
    if (IsValidUtf8(bytes + at, line))
      needed += Utf8ToUtf16(bytes + at, line, to, Remaining(capacity, needed));
    else
      needed += ansi(bytes + at, line, to, Remaining(capacity, needed));
    at += line;
  }
  return needed;
}
