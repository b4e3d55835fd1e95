// The character and string directives: %c, %s (plain and quoted), %[ (or %{) and %q.
#pragma once

#include "scan/conversion_spec.h"
#include "scan/scan_state.h"

// Reads the set description of %[ that follows the directive letter: "^" first selects
// exclude mode, then the members up to "]". Returns the format position after the "]", or
// null when the format ends first.
const char* ParseSetDescription(const char* description, ConversionSpec* spec, bool* exclude);

// Reads one field for `letter` (folded: c, s, "{" or q) starting at the look-ahead *c;
// `excludeSet` is the mode of a %[ set. The reader never fails. On return *c is the
// directive's current character: the look-ahead, or for quoted and delimited fields the
// last character read.
void ReadText(ScanState* state, ConversionSpec* spec, char letter, bool excludeSet, int* c);
