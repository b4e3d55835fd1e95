// State of one ScanEngine call, shared by the directive readers.
#pragma once

#include <cstdint>

#include "scan/char_source.h"

struct ScanState {
  CharSource* source;
  int32_t assigned;            // fields stored so far
  int32_t completed;           // conversion directives completed so far (literals excluded)
  bool skipWhite;              // input white space is skipped before each directive
  unsigned char* destination;  // where the next store goes; numeric stores advance it
};

inline int NextChar(ScanState* state) {
  return ReadChar(state->source);
}
inline void PushBack(ScanState* state, int c) {
  PushBackChar(state->source, c);
}

// Blank, tab, line feed, vertical tab, form feed, carriage return; never the end of input.
inline bool IsWhiteSpace(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool IsDecimalDigit(int c) {
  return c >= '0' && c <= '9';
}
