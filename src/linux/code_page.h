// The ANSI part of a clip in a Windows code page (the ini's CodePage, 1252 unless it
// says otherwise), converted with the C library's iconv; and the line breaks, LF on a
// Linux clipboard and CR LF on the wire.
#pragma once

#include <cstdint>
#include <string>

// The iconv name of a Windows code page ("CP1252"; 65001 is "UTF-8"); empty when the C
// library cannot convert it.
std::string CodePageName(int32_t codePage);

// Renders UTF-8 text in the code page as Windows does for a clip: a character the code
// page lacks becomes '?', one outside the Basic Multilingual Plane "??" (Windows counts
// its two UTF-16 halves), and *lossy is set. Ill-formed UTF-8 counts as lost too.
std::string EncodeAnsi(const std::string& codePageName, const std::string& utf8, bool* lossy);
// Decodes text in the code page into UTF-8; a byte that begins no character becomes
// U+FFFD.
std::string DecodeAnsi(const std::string& codePageName, const uint8_t* bytes, size_t length);

// The text with each byte that begins no well-formed UTF-8 sequence replaced by U+FFFD.
std::string ToValidUtf8(const std::string& text);

// LF becomes CR LF; CR LF and a lone CR stay.
std::string ToWireLineBreaks(const std::string& text);
// CR LF becomes LF; a lone CR stays.
std::string ToLinuxLineBreaks(const std::string& text);
