#include "tray/arrival_text.h"

#include "transfer/clip_queue.h"

namespace {

const size_t kPreviewLength = 40;

// Appends to a text of fixed size, dropping whatever does not fit before the NUL.
struct TextCursor {
  char16_t* text;
  size_t used;
  size_t size;
};

void Append(TextCursor* cursor, char16_t c) {
  if (cursor->used + 1 < cursor->size) cursor->text[cursor->used++] = c;
}

void AppendAscii(TextCursor* cursor, const char* s) {
  for (; *s; ++s) Append(cursor, static_cast<unsigned char>(*s));
}

// Each byte widens to the character of the same value.
void AppendBytes(TextCursor* cursor, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length && bytes[i]; ++i) Append(cursor, bytes[i]);
}

void AppendDecimal(TextCursor* cursor, int32_t value) {
  char digits[12];
  int n = 0;
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) Append(cursor, u'-');
  while (n) Append(cursor, static_cast<char16_t>(digits[--n]));
}

}  // namespace

void ComposeArrivalText(char16_t text[kArrivalTextSize], const char* senderName, const uint8_t* clip) {
  TextCursor cursor = {text, 0, kArrivalTextSize};
  if (!senderName) {
    AppendAscii(&cursor, "You received text from un unknown user");
  } else {
    uint32_t count = ClipCount(clip);
    AppendAscii(&cursor, "You received text from ");
    AppendAscii(&cursor, senderName);
    AppendAscii(&cursor, "  (");
    AppendDecimal(&cursor, static_cast<int32_t>(count));
    AppendAscii(&cursor, " o)\n\"");
    AppendBytes(&cursor, clip, count < kPreviewLength ? count : kPreviewLength);
    AppendAscii(&cursor, " ...\"");
  }
  text[cursor.used] = 0;
}

void CopyCutText(char16_t* field, size_t fieldSize, const char16_t* text) {
  TextCursor cursor = {field, 0, fieldSize};
  for (; *text; ++text) Append(&cursor, *text);
  field[cursor.used] = 0;
}
