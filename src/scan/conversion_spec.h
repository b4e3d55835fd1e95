// The parsed form of one "%" directive, and the character sets of the text directives.
#pragma once

#include <cstdint>

enum SizeModifier : uint32_t { kSizeShort = 0, kSizeNormal = 1, kSizeLong = 2 };
enum CharKind : int8_t { kCharNarrow = -1, kCharUndecided = 0, kCharWide = 1 };

struct ConversionSpec {
  uint32_t suppress;    // "*" or "t": convert but store nothing, take no destination
  uint32_t alternate;   // "#": %x requires a "0x" or "0X" prefix
  uint32_t widthGiven;  // a field width was given
  int32_t width;        // remaining field width; counts down while reading
  int32_t savedWidth;   // the width as parsed, restored for each repetition
  uint32_t size;        // SizeModifier
  int8_t charKind;      // CharKind: how %c, %s, %[ and %q store characters
  uint32_t is64;        // "I64": 64-bit integer arithmetic and store
  uint32_t noSkip;      // "t": automatic white-space skipping ends for the rest of the scan
  int32_t repeat;       // how many times the directive is applied; 0 means until it stops
  uint64_t value;       // integer accumulator
  uint32_t negative;    // a minus sign has been read for this number
  uint32_t charSet[8];  // the set of a "%[" directive, one bit per byte value; unset for others
};

// Parses the directive at `format`, which points at its "%". Returns the position of the
// directive letter, which is the NUL when the format ends inside the directive.
const char* ParseConversionSpec(const char* format, ConversionSpec* spec);

inline bool InCharSet(const uint32_t* charSet, int c) {
  return (charSet[c >> 5] >> (c & 31)) & 1u;
}

// Fills `charSet` from a description that runs up to "]": "a-z" adds a range (in either
// order), "-" first, last or right after a range is a member. With `leadingBracket`, a "]"
// as the first character is a member rather than the end. Returns the position after the
// closing "]", or null when the description has no closing "]".
const char* BuildCharSet(uint32_t* charSet, const char* description, bool leadingBracket);
