#include "scan/float_reader.h"

#include <atomic>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The collected text of one field. The sign is taken before the width is capped, so the
// text can hold the sign and kFloatFieldWidth more characters, plus the NUL.
struct FloatField {
  char text[kFloatFieldWidth + 2];
  int32_t length;
  int32_t width;  // characters the field may still take
  bool full;      // the width is used up: nothing more is read
  int c;          // the character under examination: the last one read
};

// Collects (or with `keep` false, drops) the character under examination and reads the
// next one, unless that used up the width.
void Take(ScanState* state, FloatField* field, char keep) {
  if (keep != 0) field->text[field->length++] = keep;
  if (--field->width == 0)
    field->full = true;
  else
    field->c = NextChar(state);
}

int TakeDigits(ScanState* state, FloatField* field) {
  int count = 0;
  while (!field->full && IsDecimalDigit(field->c)) {
    Take(state, field, static_cast<char>(field->c));
    ++count;
  }
  return count;
}

int CaptureDecimalPoint() {
  const char* point = localeconv()->decimal_point;
  return point != nullptr && point[0] != 0 ? static_cast<unsigned char>(point[0]) : '.';
}

// The runtime's conversion reads the current locale's decimal point, which need not be the
// one captured when the field was read: the field is collected with ".", and when the
// conversion stops short of the field's end, the current point is put in its place. A
// conversion that reads the whole field has either no point to read or "." as the current
// point, so the locale is only asked when the first conversion stops short.
double ConvertField(const FloatField& field) {
  char* end = nullptr;
  double value = strtod(field.text, &end);
  if (end == field.text + field.length) return value;
  const char* point = localeconv()->decimal_point;
  if (point == nullptr || strcmp(point, ".") == 0 || strlen(point) > 4) return value;
  char localized[sizeof field.text + 4];
  char* out = localized;
  for (const char* in = field.text; *in != 0; ++in) {
    if (*in == '.') {
      for (const char* p = point; *p != 0; ++p) *out++ = *p;
    } else {
      *out++ = *in;
    }
  }
  *out = 0;
  return strtod(localized, nullptr);
}

// Rounds to the nearest float without the undefined out-of-range conversion: magnitudes
// from halfway between FLT_MAX and the next power of two on become infinity.
float NarrowToFloat(double d) {
  if (std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
  float magnitude = std::fabs(d) < 0x1.ffffffp+127 ? FLT_MAX : INFINITY;
  return d < 0 ? -magnitude : magnitude;
}

}  // namespace

// Captured once, at the first floating conversion. An atomic rather than a guarded
// local static: two first conversions at once capture the same character, and the
// program carries no lock machinery for it.
int ScanDecimalPoint() {
  static std::atomic<int> point{0};
  int captured = point.load(std::memory_order_relaxed);
  if (captured == 0) {
    captured = CaptureDecimalPoint();
    point.store(captured, std::memory_order_relaxed);
  }
  return captured;
}

bool ReadFloat(ScanState* state, ConversionSpec* spec, int* c) {
  int point = ScanDecimalPoint();
  FloatField field;
  field.length = 0;
  // An ungiven width is 0 here, and the sign takes it to -1: no limit until it is capped.
  field.width = spec->widthGiven ? spec->width : 0;
  field.full = false;
  field.c = *c;
  // "-" is kept and "+" dropped; either takes one from the width.
  if (field.c == '-' || field.c == '+') {
    Take(state, &field, field.c == '-' ? '-' : 0);
  }
  // Only then is the width capped, so with a "-" the text can reach one more character.
  if (!spec->widthGiven || field.width > kFloatFieldWidth) field.width = kFloatFieldWidth;
  int digits = TakeDigits(state, &field);
  if (!field.full && field.c == point) {
    Take(state, &field, '.');
    digits += TakeDigits(state, &field);
  }
  // An exponent only follows a digit: "e5" is no number.
  if (!field.full && digits > 0 && (field.c == 'e' || field.c == 'E')) {
    Take(state, &field, 'e');
    // The exponent's sign takes from the width like the leading one, kept or dropped.
    if (!field.full && (field.c == '-' || field.c == '+')) Take(state, &field, field.c == '-' ? '-' : 0);
    TakeDigits(state, &field);
  }
  if (!field.full) PushBack(state, field.c);
  field.text[field.length] = 0;
  *c = field.c;
  if (digits == 0) return false;
  if (spec->suppress) return true;
  ++state->assigned;
  double value = ConvertField(field);
  if (spec->size == kSizeLong) {
    memcpy(state->destination, &value, 8);
    state->destination += 8;
  } else {
    // "h" has no store of its own; a float like the normal size is the useful choice.
    float single = NarrowToFloat(value);
    memcpy(state->destination, &single, 4);
    state->destination += 4;
  }
  return true;
}
