#include "scan/char_source.h"

void InitCharSource(CharSource* source, const char* text) {
  if (text == nullptr) text = "";
  source->base = reinterpret_cast<const unsigned char*>(text);
  source->cursor = source->base;
  // Texts beyond 2 GiB are read up to that length; nothing the program scans comes close.
  source->remaining = INT32_MAX;
}
