// The text of Tessaloranth.ini in whichever encoding it was saved: ANSI, UTF-16 with a
// byte-order mark, or UTF-8 with or without a mark. The platform's profile reader
// understands ANSI and little-endian UTF-16 with a mark; other files are handed to it as
// a UTF-16 copy of their text.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts ANSI bytes with the system's code page, with Utf8ToUtf16's contract: writes
// whole characters that fit in capacity units, returns the units the whole needs.
using AnsiToUtf16Function = size_t (*)(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity);

// False when the profile reader reads the file as it is: little-endian UTF-16 with a
// mark, or text with no UTF-8 mark and no line that is UTF-8 beyond ASCII.
bool IniNeedsUtf16Copy(const uint8_t* bytes, size_t length);

// The file's text as UTF-16, starting with the mark U+FEFF, written as far as it fits
// in capacity units; returns the units the whole needs. UTF-16 follows its mark (either
// byte order; an odd last byte is dropped). Otherwise a UTF-8 mark is skipped and each
// line (up to and with its line feed) is read as UTF-8 when it is valid UTF-8 and as
// ANSI through ansi when it is not, so that a line in one encoding cannot spoil another.
size_t DecodeIniText(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, char16_t* out,
                     size_t capacity);
