// The integer and position directives: %d %u %i %o %x %p and %n %m.
#pragma once

#include "scan/conversion_spec.h"
#include "scan/scan_state.h"

// Reads one integer for `*letter` (folded: d u i o x p) starting at the look-ahead *c.
// %i and %p rewrite *letter to the directive they continue as, so that the repetitions of
// a repeated %i keep the base its first element chose. On return *c is the directive's
// current character: its look-ahead after any sign or prefix it consumed. Returns false
// when the directive fails.
bool ReadInteger(ScanState* state, ConversionSpec* spec, char* letter, int* c);

// %n and %m: stores the offset of the look-ahead `c` in the text.
void StorePosition(ScanState* state, const ConversionSpec* spec, int c);
