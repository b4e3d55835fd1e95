#include <cstdarg>

#include "scan/char_source.h"
#include "scan/scan.h"
#include "scan/scan_engine.h"

int ScanString(const char* text, const char* format, ...) {
  CharSource source;
  InitCharSource(&source, text);
  va_list args;
  va_start(args, format);
  int result = ScanEngine(&source, format != nullptr ? format : "", args);
  va_end(args);
  return result;
}
