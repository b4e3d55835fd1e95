#include "config/ini_text.h"

#include "base/utf_text.h"

namespace {

enum IniEncoding { kIniNarrow, kIniUtf8Marked, kIniUtf16Little, kIniUtf16Big };

const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

IniEncoding DetectMark(const uint8_t* bytes, size_t length) {
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kIniUtf16Little;
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kIniUtf16Big;
  if (length >= 3 && bytes[0] == kUtf8Mark[0] && bytes[1] == kUtf8Mark[1] && bytes[2] == kUtf8Mark[2])
    return kIniUtf8Marked;
  return kIniNarrow;
}

// A line with its end: CR LF, LF alone or CR alone (files saved on any system).
size_t LineLength(const uint8_t* bytes, size_t length) {
  size_t at = 0;
  while (at < length && bytes[at] != '\n' && bytes[at] != '\r') ++at;
  if (at == length) return at;
  if (bytes[at] == '\r' && at + 1 < length && bytes[at + 1] == '\n') return at + 2;
  return at + 1;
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

size_t DecodeIniText(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, char16_t* out,
                     size_t capacity) {
  size_t needed = 0;
  IniEncoding mark = DetectMark(bytes, length);
  if (mark == kIniUtf16Little || mark == kIniUtf16Big)
    return DecodeUtf16(bytes, length, mark == kIniUtf16Big, out, capacity);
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
