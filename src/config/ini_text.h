// The text of Tessaloranth.ini in whichever encoding it was saved: ANSI, UTF-16 with a
// byte-order mark, or UTF-8 with or without a mark.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts ANSI bytes with the system's code page, with Utf8ToUtf16's contract: writes
// whole characters that fit in capacity units, returns the units the whole needs.
using AnsiToUtf16Function = size_t (*)(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity);

// The file's text as UTF-16 (without a mark), written as far as it fits in capacity
// units; returns the units the whole needs. UTF-16 follows its mark (either byte order;
// an odd last byte is dropped). Otherwise a UTF-8 mark is skipped and each line (up to
// and with its end: CR LF, LF or CR alike) is read as UTF-8 when it is valid UTF-8 and as
// ANSI through ansi when it is not, so that a line in one encoding cannot spoil another.
size_t DecodeIniText(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, char16_t* out,
                     size_t capacity);
