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

// The one string reader. In exclude mode charSet lists the characters that end the field,
// in include mode those that may appear in it. It never fails: an empty field is stored
// as an empty string. It writes through its own copy of the destination, so repetitions
// overwrite one another.
void ReadField(ScanState* state, ConversionSpec* spec, bool exclude, bool terminate, int32_t limit) {
  bool wide = spec->charKind == kCharWide;
  unsigned char* out = state->destination;
  for (; limit != 0; --limit) {
    int c = NextChar(state);
    if (c == kEndOfInput || InCharSet(spec->charSet, c) == exclude) {
      PushBack(state, c);
      break;
    }
    if (spec->suppress) continue;
    if (wide) {
      uint16_t w = WidenByte(c);
      memcpy(out, &w, 2);
      out += 2;
    } else {
      *out++ = static_cast<unsigned char>(c);
    }
  }
  if (spec->suppress) return;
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
      memset(spec->charSet, 0, sizeof spec->charSet);
      PushBack(state, *c);
      ReadField(state, spec, true, false, limit);
      return;
    case 's':
      if (*c == '"') {
        BuildCharSet(spec->charSet, "\"]", false);
        ReadField(state, spec, true, true, limit);
        *c = NextChar(state);  // the closing quote, or whatever the width stopped at
        return;
      }
      // Vertical tab and form feed do not end a plain string.
      BuildCharSet(spec->charSet, " \t\r\n]", false);
      PushBack(state, *c);
      ReadField(state, spec, true, true, limit);
      return;
    case 'q':
      // The look-ahead opens the field and the same character closes it. A "]" gives an
      // empty set, so the field then runs to the end of the input.
      if (*c == kEndOfInput) {
        memset(spec->charSet, 0, sizeof spec->charSet);
      } else {
        char description[3] = {static_cast<char>(*c), ']', 0};
        BuildCharSet(spec->charSet, description, false);
      }
      ReadField(state, spec, true, true, limit);
      *c = NextChar(state);
      return;
    default:  // "[" and "{", whose set the engine has read from the format
      PushBack(state, *c);
      ReadField(state, spec, excludeSet, true, limit);
      return;
  }
}
