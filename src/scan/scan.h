// The formatted input scanner: reads values out of a NUL-terminated byte string.
#pragma once

// Reads `text` under the control of `format` and stores the values through the
// destination pointers that follow, one for each directive that takes one, in order.
// Returns the number of fields stored (%n and %m and every element of a repeated
// directive included), or -1 when the input ended before anything was stored or
// converted. Destinations are not validated: each must be large enough for what its
// directive can store (strings: the longest field plus NUL; repeated directives: every
// element).
int ScanString(const char* text, const char* format, ...);
