#include "config/accept_from.h"

#include <cstddef>

namespace {

// Whether text is word (lower case ASCII letters) in any case.
bool IsWord(const char* text, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return text[i] == '\0';
}

}  // namespace

bool AcceptsFriendsOnly(const char* text) {
  return text[0] != '\0' && !IsWord(text, "all");
}

bool EncryptsClips(const char* text) {
  return !IsWord(text, "no");
}
