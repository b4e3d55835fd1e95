#include "config/config_problems.h"

#include <cstring>

#include "base/utf_text.h"

ConfigProblems StartupProblems = {0, {}};

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a decimal number at *text, advancing it; false when there is no digit or the
// number exceeds limit.
bool ReadBoundedNumber(const char** text, uint32_t limit, uint32_t* value) {
  const char* at = *text;
  if (!IsDigit(*at)) return false;
  uint32_t number = 0;
  for (; IsDigit(*at); ++at) {
    number = number * 10 + static_cast<uint32_t>(*at - '0');
    if (number > limit) return false;
  }
  *text = at;
  *value = number;
  return true;
}

}  // namespace

void AddConfigProblem(ConfigProblems* problems, ConfigProblemKind kind, int32_t friendIndex,
                      int32_t otherIndex, const char* text) {
  if (problems->count++ >= kProblemsKept) return;
  ConfigProblem& problem = problems->items[problems->count - 1];
  problem.kind = kind;
  problem.friendIndex = friendIndex;
  problem.otherIndex = otherIndex;
  size_t length = 0;
  while (text[length] && !(kind == kProblemAddress && text[length] == ',')) ++length;
  CopyUtf8Cut(problem.text, kProblemTextCapacity, text, length);
}

void CopyUtf8Cut(char* out, size_t capacity, const char* text, size_t length) {
  size_t kept = Utf8CutLength(reinterpret_cast<const uint8_t*>(text), length, capacity - 1);
  std::memcpy(out, text, kept);
  out[kept] = '\0';
}

bool IsDottedAddress(const char* value) {
  for (int part = 0; part < 4; ++part) {
    uint32_t number = 0;
    if (!ReadBoundedNumber(&value, 255, &number)) return false;
    if (part < 3 && *value++ != '.') return false;
  }
  return *value == '\0' || *value == ',';
}
