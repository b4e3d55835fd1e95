// The three lines of the About box: product and file version, copyright, build date.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kAboutTextCapacity = 4096;

// fileVersion holds dwFileVersionMS in its high 32 bits and dwFileVersionLS in its low
// 32 bits; each 16-bit part is shown unsigned. buildDate is the compiler's date text.
// Returns the length of the text, cut to fit capacity bytes.
size_t ComposeAboutText(char* out, size_t capacity, uint64_t fileVersion, const char* buildDate);
