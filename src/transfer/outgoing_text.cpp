#include "transfer/outgoing_text.h"

#include <cstdlib>

#include "base/ansi_text.h"
#include "base/utf_text.h"

RenderResult RenderUnicodeText(const char16_t* units, size_t length, UnicodeText* out, size_t* smallest) {
  *out = UnicodeText{nullptr, 0, nullptr, 0};
  bool lossy = false;
  size_t ansiLength = Utf16ToAnsi(units, length, nullptr, 0, &lossy);
  size_t utf8Length = Utf16ToUtf8(units, length, nullptr, 0);
  // A clipboard may hold far more than a datagram: nothing is allocated for such a text.
  *smallest = (ansiLength < utf8Length ? ansiLength : utf8Length) + 1;
  if (*smallest > kLargestDatagram) return kRenderTooLarge;
  out->ansi = static_cast<uint8_t*>(std::malloc(ansiLength + 1));
  out->utf8 = static_cast<uint8_t*>(std::malloc(utf8Length + 1));
  if (!out->ansi || !out->utf8) {
    FreeUnicodeText(out);
    return kRenderNoMemory;
  }
  out->ansiLength = Utf16ToAnsi(units, length, out->ansi, ansiLength, &lossy);
  out->utf8Length = Utf16ToUtf8(units, length, out->utf8, utf8Length);
  return kRendered;
}

void FreeUnicodeText(UnicodeText* text) {
  std::free(text->ansi);
  std::free(text->utf8);
  *text = UnicodeText{nullptr, 0, nullptr, 0};
}

OutgoingText UnicodeOutgoing(const UnicodeText& text) {
  OutgoingText out = {};
  out.ansi = text.ansi;
  out.ansiLength = text.ansiLength;
  out.utf8 = text.utf8;
  out.utf8Length = text.utf8Length;
  return out;
}

RenderResult RenderAnsiText(const uint8_t* ansi, size_t length, UnicodeText* out, size_t* smallest) {
  *out = UnicodeText{nullptr, 0, nullptr, 0};
  *smallest = length + 1;
  if (*smallest > kLargestDatagram) return kRenderTooLarge;
  size_t units = AnsiToUtf16(ansi, length, nullptr, 0);
  char16_t* wide = static_cast<char16_t*>(std::malloc((units + 1) * sizeof(char16_t)));
  if (!wide) return kRenderNoMemory;
  AnsiToUtf16(ansi, length, wide, units);
  RenderResult result = RenderUnicodeText(wide, units, out, smallest);
  std::free(wide);
  return result;
}
