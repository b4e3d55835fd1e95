// The "Port" value as a number.
#pragma once

#include <cstdint>

// Decimal conversion in the manner of atoi: leading white space skipped, an optional
// sign, digits up to the first non-digit, 0 when there are none. There is no overflow
// check: the value wraps in 32 bits. Only the low 16 bits are ever used as the port.
int32_t ParsePortText(const char* text);
