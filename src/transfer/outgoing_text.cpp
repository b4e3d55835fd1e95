#include "transfer/outgoing_text.h"

#include <cstdlib>

#include "base/ansi_text.h"
#include "base/utf_text.h"
#include "base/wire_text.h"

uint8_t* ComposeUnicodeDatagram(const char16_t* units, size_t length, size_t* size) {
  *size = 0;
  bool lossy = false;
  size_t ansiLength = Utf16ToAnsi(units, length, nullptr, 0, &lossy);
  if (ansiLength + 1 > kLargestDatagram) {
    *size = ansiLength + 1;  // the smallest datagram the text could go in
    return nullptr;
  }
  uint8_t* ansi = static_cast<uint8_t*>(std::malloc(ansiLength + 1));
  if (!ansi) return nullptr;
  Utf16ToAnsi(units, length, ansi, ansiLength, &lossy);

  // The UTF-8 form is made only when it is wanted and can travel.
  OutgoingText text = {ansi, ansiLength, lossy, nullptr, lossy ? Utf16ToUtf8(units, length, nullptr, 0) : 0};
  uint8_t* utf8 = nullptr;
  if (CarriesUtf8Text(text)) {
    utf8 = static_cast<uint8_t*>(std::malloc(text.utf8Length + 1));
    if (!utf8) text.ansiLossy = false;  // without memory for it, the ANSI text goes alone
    if (utf8) Utf16ToUtf8(units, length, utf8, text.utf8Length);
    text.utf8 = utf8;
  }
  uint8_t* datagram = static_cast<uint8_t*>(std::malloc(ClipDatagramSize(text)));
  if (datagram) {
    WriteClipDatagram(datagram, text);
    *size = ClipDatagramSize(text);
  }
  std::free(utf8);
  std::free(ansi);
  return datagram;
}
