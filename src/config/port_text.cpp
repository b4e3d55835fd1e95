#include "config/port_text.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool ReadPortValue(const char* text, int32_t* port) {
  while (IsBlank(*text)) ++text;
  if (*text < '0' || *text > '9') return false;
  int32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 65535) return false;
  }
  while (IsBlank(*text)) ++text;
  if (*text || value == 0) return false;
  *port = value;
  return true;
}
