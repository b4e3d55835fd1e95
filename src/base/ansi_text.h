// Text in the system's ANSI code page. The build picks the conversions: the platform's
// with the system code page (CP_ACP) on Windows, Latin-1 elsewhere, so that the portable
// code and its tests run natively.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes ANSI bytes into UTF-16. Writes only whole characters, as many as fit in capacity
// units, and returns the units the whole text needs (out may be nullptr when capacity is 0).
size_t AnsiToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity);

// Encodes UTF-16 in the ANSI code page; a character that the code page lacks (also one
// that it could only approximate) becomes '?' and sets *lossy. Returns the bytes the
// whole text needs and writes them only when they fit in capacity.
size_t Utf16ToAnsi(const char16_t* units, size_t length, uint8_t* out, size_t capacity, bool* lossy);
