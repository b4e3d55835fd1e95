#include "config/config_problems.h"

#include <cstring>

#include "base/utf_text.h"

ConfigProblems StartupProblems = {0, {}};

namespace {

// The next record, or nullptr when only the count goes on.
ConfigProblem* NextProblem(ConfigProblems* problems, ConfigProblemKind kind) {
  if (problems->count++ >= kProblemsKept) return nullptr;
  ConfigProblem* problem = &problems->items[problems->count - 1];
  *problem = ConfigProblem{kind, -1, -1, "", 0, 0};
  return problem;
}

}  // namespace

void AddConfigProblem(ConfigProblems* problems, ConfigProblemKind kind, int32_t friendIndex,
                      int32_t otherIndex, const char* text) {
  ConfigProblem* problem = NextProblem(problems, kind);
  if (!problem) return;
  problem->friendIndex = friendIndex;
  problem->otherIndex = otherIndex;
  size_t length = 0;
  while (text[length] && !(kind == kProblemAddress && text[length] == ',')) ++length;
  CopyUtf8Cut(problem->text, kProblemTextCapacity, text, length);
}

void AddSystemProblem(ConfigProblems* problems, ConfigProblemKind kind, uint32_t number, uint32_t error,
                      const char* message) {
  ConfigProblem* problem = NextProblem(problems, kind);
  if (!problem) return;
  problem->number = number;
  problem->error = error;
  CopyUtf8Cut(problem->text, kProblemTextCapacity, message, std::strlen(message));
}

void CopyUtf8Cut(char* out, size_t capacity, const char* text, size_t length) {
  size_t kept = Utf8CutLength(reinterpret_cast<const uint8_t*>(text), length, capacity - 1);
  std::memcpy(out, text, kept);
  out[kept] = '\0';
}
