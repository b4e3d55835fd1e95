#include "scan/string_reader.h"

#include <cstring>
#include <cwchar>

namespace {

// Each byte on its own through the runtime's multibyte conversion. A byte that is no
// complete character by itself (a lead byte, or any byte >= 0x80 in the "C" locale of
// some runtimes) keeps its own value, as the "C" locale of others maps it.
uint16_t WidenByte(int c) {
  char byte = static_cast<char>(c);
  wchar_t wide = 0;
  mbstate_t shift;
  memset(&shift, 0, sizeof shift);
  size_t used = mbrtowc(&wide, &byte, 1, &shift);
  if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) return static_cast<uint16_t>(c);
  return static_cast<uint16_t>(wide);
}

// A fixed stop set, built by the compiler.
struct StopSet {
  uint32_t bits[8];
};

constexpr StopSet MakeStopSet(const char* members) {
  StopSet set{};
  for (; *members != 0; ++members) {
    unsigned char c = static_cast<unsigned char>(*members);
    set.bits[c >> 5] |= 1u << (c & 31);
  }
  return set;
}

constexpr StopSet kNoStops = MakeStopSet("");
constexpr StopSet kQuoteStops = MakeStopSet("\"");
// Vertical tab and form feed do not end a plain string.
constexpr StopSet kWordStops = MakeStopSet(" \t\r\n");

// The one string reader. In exclude mode `charSet` lists the characters that end the
// field, in include mode those that may appear in it. It never fails: an empty field is
// stored as an empty string. It writes through its own copy of the destination, so
// repetitions overwrite one another.
void ReadField(ScanState* state, const ConversionSpec* spec, const uint32_t* charSet, bool exclude,
               bool terminate, int32_t limit) {
  CharSource* source = state->source;
  int32_t length = RunLength(source, limit, [=](int c) { return InCharSet(charSet, c) != exclude; });
  const unsigned char* field = source->cursor;
  SkipChars(source, length);
  if (spec->suppress) return;
  bool wide = spec->charKind == kCharWide;
  unsigned char* out = state->destination;
  if (wide) {
    for (int32_t i = 0; i < length; ++i) {
      uint16_t w = WidenByte(field[i]);
      memcpy(out, &w, 2);
      out += 2;
    }
  } else {
    // The destination may be the text itself, at or before the field (a buffer scanned in place).
    memmove(out, field, static_cast<size_t>(length));
    out += length;
  }
  ++state->assigned;
  if (terminate) memset(out, 0, wide ? 2 : 1);
}

}  // namespace

const char* ParseSetDescription(const char* description, ConversionSpec* spec, bool* exclude) {
  *exclude = *description == '^';
  if (*exclude) ++description;
  return BuildCharSet(spec->charSet, description, true);
}

void ReadText(ScanState* state, ConversionSpec* spec, char letter, bool excludeSet, int* c) {
  // A width that was not given leaves the field unlimited: -1 never counts down to 0.
  int32_t limit = spec->widthGiven ? spec->width : -1;
  switch (letter) {
    case 'c':
      if (!spec->widthGiven) limit = 1;
      PushBack(state, *c);
      ReadField(state, spec, kNoStops.bits, true, false, limit);
      return;
    case 's':
      if (*c == '"') {
        ReadField(state, spec, kQuoteStops.bits, true, true, limit);
        *c = NextChar(state);  // the closing quote, or whatever the width stopped at
        return;
      }
      PushBack(state, *c);
      ReadField(state, spec, kWordStops.bits, true, true, limit);
      return;
    case 'q': {
      // The look-ahead opens the field and the same character closes it. A "]" gives an
      // empty set, so the field then runs to the end of the input.
      StopSet closing = kNoStops;
      if (*c != kEndOfInput && *c != ']') closing.bits[*c >> 5] |= 1u << (*c & 31);
      ReadField(state, spec, closing.bits, true, true, limit);
      *c = NextChar(state);
      return;
    }
    default:  // "[" and "{", whose set the engine has read from the format
      PushBack(state, *c);
      ReadField(state, spec, spec->charSet, excludeSet, true, limit);
      return;
  }
}
