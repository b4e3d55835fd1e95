// The datagram for text that the copying application put on the clipboard as Unicode.
#pragma once

#include <cstddef>
#include <cstdint>

// Renders the text in the ANSI code page and, when that loses characters and both fit,
// adds the UTF-8 extension. Returns a block of *size bytes that the caller releases with
// std::free, or nullptr when the ANSI text alone does not fit in one datagram (the
// platform would refuse it; *size is then the ANSI text's size with its NUL) or memory
// cannot be had (*size 0).
uint8_t* ComposeUnicodeDatagram(const char16_t* units, size_t length, size_t* size);
