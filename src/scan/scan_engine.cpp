#include "scan/scan_engine.h"

#include "scan/conversion_spec.h"
#include "scan/float_reader.h"
#include "scan/integer_reader.h"
#include "scan/scan_state.h"
#include "scan/string_reader.h"

namespace {

enum DirectiveKind { kInteger, kPosition, kNoSkip, kText, kFloat, kLiteral };

DirectiveKind KindOf(char letter) {
  switch (letter) {
    case 'd':
    case 'u':
    case 'i':
    case 'o':
    case 'x':
    case 'p':
      return kInteger;
    case 'n':
    case 'm':
      return kPosition;
    case 't':
      return kNoSkip;
    case 'c':
    case 's':
    case '{':
    case 'q':
      return kText;
    case 'e':
    case 'f':
    case 'g':
      return kFloat;
    default:
      return kLiteral;
  }
}

bool At(const char* format, char a, char b) {
  return format[0] == a && format[1] == b;
}

// Before every directive while skipWhite is on: white space in the format is only a
// separator, and input white space is skipped, except right before a plain "%m", which
// reports the position before it.
void SkipWhiteSpace(ScanState* state, const char** format, int* c) {
  if (!state->skipWhite) return;
  while (IsWhiteSpace(static_cast<unsigned char>(**format))) ++*format;
  if (At(*format, '%', 'm')) return;
  while (IsWhiteSpace(*c)) *c = NextChar(state);
}

// One "%" directive after its look-ahead has been read, through all its repetitions.
struct Directive {
  ConversionSpec spec;
  const char* next;  // the format after it
  char written;      // its letter as written
  char letter;       // folded; %i and %p change it to the directive they continue as
  DirectiveKind kind;
  bool excludeSet;  // the mode of a %[ set
};

// Carries out one application. Returns false when the directive fails; *c becomes its
// current character.
bool Apply(ScanState* state, Directive* d, int* c) {
  switch (d->kind) {
    case kInteger:
      return ReadInteger(state, &d->spec, &d->letter, c);
    case kPosition:
      StorePosition(state, &d->spec, *c);
      return true;
    case kNoSkip:
      // Turns skipping off (also for "%T", which acts as %t) and consumes the look-ahead.
      state->skipWhite = false;
      return true;
    case kText:
      ReadText(state, &d->spec, d->letter, d->excludeSet, c);
      return true;
    case kFloat:
      return ReadFloat(state, &d->spec, c);
    case kLiteral:
      if (*c == static_cast<unsigned char>(d->written)) return true;
      PushBack(state, *c);
      return false;
  }
  return false;
}

// Directives that cannot fail, for which a repeat count of 0 needs a bound of its own.
bool CannotFail(DirectiveKind kind) {
  return kind == kPosition || kind == kNoSkip || kind == kText;
}

// Applies the directive `repeat` times (or, with a count of 0, until it stops) starting at
// the look-ahead `c`, read from `before`; `format` is at its "%". Returns false when the
// scan stops; *current becomes the directive's current character.
bool Repeat(ScanState* state, Directive* d, const char* format, const unsigned char* before, int c,
            int* current) {
  // A repeat count of 0 repeats until a repetition fails. Directives that cannot fail
  // stop instead when a repetition would begin at the end of the input, and any
  // repetition that consumed nothing is the last one, since the next would do the same
  // again forever (%~n, %~x on "z", %~[a] on "b").
  bool untilStopped = d->spec.repeat == 0;
  uint32_t repeat = static_cast<uint32_t>(d->spec.repeat);
  for (bool first = true;; first = false) {
    if (!first) {
      before = state->source->cursor;
      c = NextChar(state);
      SkipWhiteSpace(state, &format, &c);
      *current = c;
      if (untilStopped && CannotFail(d->kind) && c == kEndOfInput) return true;
      d->spec.width = d->spec.savedWidth;
      d->spec.value = 0;
      d->spec.negative = 0;
    }
    if (d->spec.widthGiven && d->spec.width == 0) {
      PushBack(state, c);
      return false;
    }
    bool ok = Apply(state, d, &c);
    *current = c;
    if (!ok) return false;
    if (d->kind != kLiteral) ++state->completed;
    if (--repeat == 0) return true;
    if (untilStopped && state->source->cursor == before) return true;
  }
}

}  // namespace

int ScanEngine(CharSource* source, const char* format, va_list args) {
  if (*format == 0) return 0;
  ScanState state = {source, 0, 0, true, nullptr};
  int current = kEndOfInput;  // the current character of the last directive
  for (;;) {
    const unsigned char* before = source->cursor;
    int c = NextChar(&state);
    SkipWhiteSpace(&state, &format, &c);
    current = c;
    if (*format == 0) {  // trailing white space in the format consumed input white space
      PushBack(&state, c);
      break;
    }
    if (*format != '%' || format[1] == '%') {
      const char* literal = *format == '%' ? format + 1 : format;
      if (c != static_cast<unsigned char>(*literal)) {
        PushBack(&state, c);
        break;
      }
      format = literal + 1;
      if (*format == 0) break;
      continue;
    }

    Directive d;
    const char* letterAt = ParseConversionSpec(format, &d.spec);
    if (*letterAt == 0) {  // a "%" the format ends inside of
      PushBack(&state, c);
      break;
    }
    d.written = *letterAt;
    d.letter = static_cast<char>(d.written | 0x20);  // D acts as d, S as s, "[" as "{"
    d.kind = KindOf(d.letter);
    d.next = letterAt + 1;
    d.excludeSet = false;
    if (d.kind == kNoSkip) d.spec.suppress = 1;
    if (d.spec.noSkip) state.skipWhite = false;
    if (d.letter == '{') {
      d.next = ParseSetDescription(d.next, &d.spec, &d.excludeSet);
      if (d.next == nullptr) {  // the set is not closed before the format ends
        PushBack(&state, c);
        break;
      }
    }
    if (d.kind != kLiteral && !d.spec.suppress)
      state.destination = static_cast<unsigned char*>(va_arg(args, void*));

    if (!Repeat(&state, &d, format, before, c, &current)) break;
    format = d.next;
    if (current == kEndOfInput && !At(format, '%', 'n')) break;
    if (*format == 0) break;
  }
  // Every store completes its directive, so no directive completed means nothing stored.
  if (current == kEndOfInput && state.completed == 0) return -1;
  return state.assigned;
}
