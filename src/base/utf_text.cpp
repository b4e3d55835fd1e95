#include "base/utf_text.h"

namespace {

const char32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

char32_t DecodeSequence(const uint8_t* bytes, size_t sequence) {
  if (sequence == 1) return bytes[0];
  char32_t c = bytes[0] & (0x7F >> sequence);
  for (size_t i = 1; i < sequence; ++i) c = (c << 6) | (bytes[i] & 0x3F);
  return c;
}

size_t Utf8Size(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void EncodeUtf8(char32_t c, uint8_t* out) {
  size_t size = Utf8Size(c);
  if (size == 1) {
    out[0] = static_cast<uint8_t>(c);
    return;
  }
  for (size_t i = size - 1; i > 0; --i, c >>= 6) out[i] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  static const uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  out[0] = static_cast<uint8_t>(kLead[size] | c);
}

}  // namespace

size_t Utf8SequenceLength(const uint8_t* bytes, size_t length) {
  if (length == 0) return 0;
  uint8_t lead = bytes[0];
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead: it excludes overlong forms (E0, F0),
  // surrogates (ED) and code points above U+10FFFF (F4).
  size_t sequence;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    sequence = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    sequence = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    sequence = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length < sequence || bytes[1] < low || bytes[1] > high) return 0;
  for (size_t i = 2; i < sequence; ++i)
    if (!IsContinuation(bytes[i])) return 0;
  return sequence;
}

bool IsValidUtf8(const uint8_t* bytes, size_t length) {
  for (size_t at = 0; at < length;) {
    size_t sequence = Utf8SequenceLength(bytes + at, length - at);
    if (sequence == 0) return false;
    at += sequence;
  }
  return true;
}

size_t Utf8ToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
  size_t needed = 0;
  bool full = false;
  for (size_t at = 0; at < length;) {
    size_t sequence = Utf8SequenceLength(bytes + at, length - at);
    char32_t c = sequence ? DecodeSequence(bytes + at, sequence) : kReplacement;
    at += sequence ? sequence : 1;
    size_t units = c >= 0x10000 ? 2 : 1;
    // Once a character did not fit, none after it is written either.
    full = full || needed + units > capacity;
    if (!full) {
      if (units == 2) {
        out[needed] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out[needed + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out[needed] = static_cast<char16_t>(c);
      }
    }
    needed += units;
  }
  return needed;
}

size_t Utf16ToUtf8(const char16_t* units, size_t length, uint8_t* out, size_t capacity) {
  size_t needed = 0;
  bool full = false;
  for (size_t at = 0; at < length;) {
    char32_t c = units[at];
    if (IsHighSurrogate(units[at]) && at + 1 < length && IsLowSurrogate(units[at + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[at + 1] - 0xDC00);
      at += 2;
    } else {
      if (IsHighSurrogate(units[at]) || IsLowSurrogate(units[at])) c = kReplacement;
      at += 1;
    }
    size_t size = Utf8Size(c);
    full = full || needed + size > capacity;
    if (!full) EncodeUtf8(c, out + needed);
    needed += size;
  }
  return needed;
}

size_t Utf8CutLength(const uint8_t* bytes, size_t length, size_t limit) {
  size_t at = 0;
  while (at < length) {
    size_t sequence = Utf8SequenceLength(bytes + at, length - at);
    if (sequence == 0) sequence = 1;
    if (at + sequence > limit) break;
    at += sequence;
  }
  return at;
}

size_t Utf16CutLength(const char16_t* units, size_t length, size_t limit) {
  if (length <= limit) return length;
  // The unit at limit is the first one left out: a low surrogate there would lose its pair.
  if (limit > 0 && IsLowSurrogate(units[limit]) && IsHighSurrogate(units[limit - 1])) return limit - 1;
  return limit;
}

size_t Utf16CharactersLength(const char16_t* units, size_t length, size_t characters) {
  size_t at = 0;
  for (size_t n = 0; n < characters && at < length; ++n) {
    bool pair = IsHighSurrogate(units[at]) && at + 1 < length && IsLowSurrogate(units[at + 1]);
    at += pair ? 2 : 1;
  }
  return at;
}
