#include "scan/conversion_spec.h"

#include <cstring>

namespace {

// Width digits saturate instead of wrapping, so an absurd width or repeat count stays a
// huge positive number and never turns into a small or negative one.
int32_t AppendDigit(int32_t number, char digit) {
  int64_t next = static_cast<int64_t>(number) * 10 + (digit - '0');
  return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

void AddMember(uint32_t* charSet, unsigned char c) {
  charSet[c >> 5] |= 1u << (c & 31);
}

}  // namespace

const char* ParseConversionSpec(const char* format, ConversionSpec* spec) {
  // Field by field: the set is left alone, only a "%[" directive fills it.
  spec->suppress = 0;
  spec->alternate = 0;
  spec->widthGiven = 0;
  spec->width = 0;
  spec->size = kSizeNormal;
  spec->charKind = kCharUndecided;
  spec->is64 = 0;
  spec->noSkip = 0;
  spec->repeat = 1;
  spec->value = 0;
  spec->negative = 0;
  const char* p = format + 1;
  if (*p == '*') {
    spec->suppress = 1;
    ++p;
  }
  for (;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      // Digits keep accumulating across the other modifiers: "%1#2d" has width 12.
      spec->widthGiven = 1;
      spec->width = AppendDigit(spec->width, c);
    } else if (c == '#') {
      spec->alternate = 1;
    } else if (c == 'F' || c == 'N') {
      // Pointer-size prefixes of old 16-bit code; they mean nothing here.
    } else if (c == 'I' && p[1] == '6' && p[2] == '4') {
      spec->is64 = 1;
      p += 2;
    } else if (c == 'L') {
      spec->size = kSizeLong;
    } else if (c == 'h') {
      spec->size = kSizeShort;
      spec->charKind = kCharNarrow;
    } else if (c == 'l') {
      spec->size = kSizeNormal;
      spec->charKind = kCharWide;
    } else if (c == '~') {
      spec->repeat = spec->width;
      spec->widthGiven = 0;
      spec->width = 0;
    } else {
      if (c == 't') {
        spec->noSkip = 1;
        spec->suppress = 1;
      }
      break;
    }
  }
  if (spec->charKind == kCharUndecided) spec->charKind = (*p == 'S' || *p == 'C') ? kCharWide : kCharNarrow;
  spec->savedWidth = spec->width;
  return p;
}

const char* BuildCharSet(uint32_t* charSet, const char* description, bool leadingBracket) {
  memset(charSet, 0, 8 * sizeof charSet[0]);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(description);
  int rangeStart = -1;  // the previous member, while it may still begin a range
  if (leadingBracket && *p == ']') {
    AddMember(charSet, ']');
    rangeStart = ']';
    ++p;
  }
  while (*p != ']') {
    if (*p == 0) return nullptr;
    unsigned char c = *p++;
    if (c == '-' && rangeStart >= 0 && *p != ']' && *p != 0) {
      unsigned char end = *p++;
      unsigned char low = rangeStart < end ? static_cast<unsigned char>(rangeStart) : end;
      unsigned char high = rangeStart < end ? end : static_cast<unsigned char>(rangeStart);
      for (int m = low; m <= high; ++m) AddMember(charSet, static_cast<unsigned char>(m));
      rangeStart = -1;  // so a "-" right after a range is a member
    } else {
      AddMember(charSet, c);
      rangeStart = c;
    }
  }
  return reinterpret_cast<const char*>(p + 1);
}
