// The two forms of text that the copying application put on the clipboard as Unicode:
// its ANSI rendering and its UTF-8 form, which the datagram codec lays out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire_text.h"

struct UnicodeText {
  uint8_t* ansi;  // the rendering in the ANSI code page, without a NUL
  size_t ansiLength;
  uint8_t* utf8;  // the whole text in UTF-8 (lone surrogates as U+FFFD), without a NUL
  size_t utf8Length;
};

enum RenderResult { kRendered, kRenderTooLarge, kRenderNoMemory };
// Renders the text in both forms, into blocks that FreeUnicodeText releases. A text of
// which neither form fits in one datagram is not rendered (kRenderTooLarge, and
// *smallest is the size of the smallest datagram it could go in).
RenderResult RenderUnicodeText(const char16_t* units, size_t length, UnicodeText* out, size_t* smallest);
void FreeUnicodeText(UnicodeText* text);
// The same for ANSI text (in the system's code page), for a text that travels encrypted.
RenderResult RenderAnsiText(const uint8_t* ansi, size_t length, UnicodeText* out, size_t* smallest);
// What the codec is given: the ANSI text, and the UTF-8 form (carried when the text holds
// any character outside ASCII, whatever the sender's code page makes of it).
OutgoingText UnicodeOutgoing(const UnicodeText& text);
