#include "scan/char_source.h"

#include <cstring>

void InitCharSource(CharSource* source, const char* text) {
  if (text == nullptr) text = "";
  size_t length = strlen(text);
  // Texts beyond 2 GiB are read up to that length; nothing the program scans comes close.
  if (length > INT32_MAX) length = INT32_MAX;
  source->base = reinterpret_cast<const unsigned char*>(text);
  source->cursor = source->base;
  source->remaining = static_cast<int32_t>(length);
}
