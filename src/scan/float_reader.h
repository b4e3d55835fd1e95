// The floating directives %e, %f and %g, which all read alike.
#pragma once

#include "scan/conversion_spec.h"
#include "scan/scan_state.h"

// Longest field: the width is capped at this many characters after an optional sign.
constexpr int32_t kFloatFieldWidth = 349;

// Reads one floating-point number starting at the look-ahead *c and stores it as a float,
// or as a double with "L". Returns false when the field holds no digit. On return *c is the
// last character read.
bool ReadFloat(ScanState* state, ConversionSpec* spec, int* c);

// The decimal-point character: the runtime locale's at the first call in the process,
// kept from then on.
int ScanDecimalPoint();
