// The "Port" value as a number.
#pragma once

#include <cstdint>

// A Port value the program can use: a whole decimal number from 1 to 65535, blanks
// around it allowed; sets *port and returns true. Anything else (0, 65536, -1, 0x4000,
// a word, nothing) returns false and leaves *port alone.
bool ReadPortValue(const char* text, int32_t* port);
