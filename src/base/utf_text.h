// UTF-8 and UTF-16 text: validation, conversion between the two, and cutting text
// without splitting a character (no broken UTF-8 sequence, no lone surrogate).
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the well-formed UTF-8 sequence that starts at bytes[0] and lies within
// length bytes, or 0 when there is none: shortest forms only, no surrogate code points,
// nothing above U+10FFFF.
size_t Utf8SequenceLength(const uint8_t* bytes, size_t length);
bool IsValidUtf8(const uint8_t* bytes, size_t length);

// Decodes UTF-8 into UTF-16; each byte that begins no well-formed sequence becomes
// U+FFFD. Writes only whole characters, as many as fit in capacity units, and returns
// the units the whole text needs (out may be nullptr when capacity is 0).
size_t Utf8ToUtf16(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity);

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, so the result is always
// valid UTF-8. Writes only whole characters, as many as fit in capacity bytes, and
// returns the bytes the whole text needs.
size_t Utf16ToUtf8(const char16_t* units, size_t length, uint8_t* out, size_t capacity);

// The length of the longest prefix of at most limit bytes (units) that ends between two
// characters. An ill-formed UTF-8 byte counts as a character of its own.
size_t Utf8CutLength(const uint8_t* bytes, size_t length, size_t limit);
size_t Utf16CutLength(const char16_t* units, size_t length, size_t limit);

// The units that the first characters characters of the text take (a surrogate pair
// is one character), never more than length.
size_t Utf16CharactersLength(const char16_t* units, size_t length, size_t characters);
