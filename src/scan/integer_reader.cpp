#include "scan/integer_reader.h"

#include <cstring>

namespace {

int DigitValue(int c, int base) {
  int digit;
  if (c >= '0' && c <= '9')
    digit = c - '0';
  else if (c >= 'a' && c <= 'f')
    digit = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    digit = c - 'A' + 10;
  else
    return -1;
  return digit < base ? digit : -1;
}

// The value is stored as 64 bits with I64, else 32 bits unless "h" made it 16, and the
// destination advances past it: that is how a repeated directive fills an array.
void StoreInteger(ScanState* state, const ConversionSpec* spec, uint64_t value) {
  if (spec->is64) {
    memcpy(state->destination, &value, 8);
    state->destination += 8;
  } else if (spec->size != kSizeShort) {
    uint32_t word = static_cast<uint32_t>(value);
    memcpy(state->destination, &word, 4);
    state->destination += 4;
  } else {
    uint16_t half = static_cast<uint16_t>(value);
    memcpy(state->destination, &half, 2);
    state->destination += 2;
  }
}

// Accumulates digits from `c` on, wrapping at 32 or 64 bits. A given width stops the
// number without reading past its last digit; otherwise the character that ends the
// number (the end of input included) is pushed back. Returns the number of digits read.
int ReadDigits(ScanState* state, ConversionSpec* spec, int c, int base) {
  uint64_t value = spec->value;
  int32_t width = spec->width;
  int count = 0;
  for (;;) {
    int digit = DigitValue(c, base);
    if (digit < 0) {
      PushBack(state, c);
      break;
    }
    uint64_t next = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    value = spec->is64 ? next : static_cast<uint32_t>(next);
    ++count;
    // A given width is at least 1 here, except after the %i sign quirk below, where it
    // counts on from 0 into the negatives and simply never stops the number.
    if (spec->widthGiven && --width == 0) break;
    c = NextChar(state);
  }
  spec->value = value;
  spec->width = width;
  return count;
}

void FinishInteger(ScanState* state, ConversionSpec* spec) {
  if (spec->negative) spec->value = 0 - spec->value;
  if (spec->suppress) return;
  ++state->assigned;
  StoreInteger(state, spec, spec->value);
}

// %d, %u and %o: an optional sign that does not take from the width, then digits.
bool ReadSigned(ScanState* state, ConversionSpec* spec, int base, int* c) {
  if (*c == kEndOfInput) return false;
  if (!spec->negative) {
    if (*c == '-') spec->negative = 1;
    if (*c == '-' || *c == '+') *c = NextChar(state);
  }
  if (ReadDigits(state, spec, *c, base) == 0) return false;
  FinishInteger(state, spec);
  return true;
}

// %x: no sign. With "#" the "0x" prefix is required. Digits start from an implied "0",
// so %x never fails for want of digits: on "zz" it stores 0 and consumes nothing.
bool ReadHex(ScanState* state, ConversionSpec* spec, int* c) {
  if (*c == kEndOfInput) return false;
  if (spec->alternate) {
    if (*c != '0') return false;
    int x = NextChar(state);
    if (x != 'x' && x != 'X') return false;
    *c = NextChar(state);
  }
  ReadDigits(state, spec, *c, 16);
  FinishInteger(state, spec);
  return true;
}

// %i: "0x" selects hexadecimal, a leading "0" octal, anything else decimal.
bool ReadAnyBase(ScanState* state, ConversionSpec* spec, char* letter, int* c) {
  if (*c == '0') {
    int next = NextChar(state);
    if (next == 'x' || next == 'X') {
      *c = NextChar(state);
      spec->alternate = 0;
      *letter = 'x';
      return ReadHex(state, spec, c);
    }
    PushBack(state, next);
  }
  // Unlike %d, the sign here takes from the width, and is left unread when that uses the
  // width up. A "+" left unread that way is then taken by %d's own sign rule.
  if (*c == '-') spec->negative = 1;
  if (*c == '-' || *c == '+') {
    --spec->width;
    if (!(spec->widthGiven && spec->width == 0)) *c = NextChar(state);
  }
  *letter = *c == '0' ? 'o' : 'd';
  return ReadSigned(state, spec, *letter == 'o' ? 8 : 10, c);
}

}  // namespace

bool ReadInteger(ScanState* state, ConversionSpec* spec, char* letter, int* c) {
  switch (*letter) {
    case 'i':
      return ReadAnyBase(state, spec, letter, c);
    case 'o':
      return ReadSigned(state, spec, 8, c);
    case 'p':
      // A pointer is 32 bits unless I64 is given, whatever "h" or "L" said.
      spec->size = kSizeNormal;
      *letter = 'x';
      return ReadHex(state, spec, c);
    case 'x':
      return ReadHex(state, spec, c);
    default:
      return ReadSigned(state, spec, 10, c);
  }
}

void StorePosition(ScanState* state, const ConversionSpec* spec, int c) {
  // The offset of the look-ahead, or the text's length at the end of input. Counting reads
  // instead would also count end-of-input reads that are never pushed back (after %t, a
  // suppressed %n, an unclosed quote) and report offsets past the end of the text.
  int32_t offset = SourceOffset(state->source) - (c == kEndOfInput ? 0 : 1);
  // A suppressed %n or %m keeps the look-ahead consumed.
  if (spec->suppress) return;
  ++state->assigned;
  StoreInteger(state, spec, static_cast<uint64_t>(static_cast<int64_t>(offset)));
  PushBack(state, c);
}
