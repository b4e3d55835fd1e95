// The scanner's main loop over the format, for any CharSource.
#pragma once

#include <cstdarg>

#include "scan/char_source.h"

// Does the work of ScanString (its only caller) over `source`; `args` are the destinations.
int ScanEngine(CharSource* source, const char* format, va_list args);
