#include "config/accept_from.h"

bool AcceptsFriendsOnly(const char* text) {
  if (text[0] == '\0') return false;
  const char all[] = "all";
  for (int i = 0; i < 3; ++i)
    if ((text[i] | 0x20) != all[i]) return true;
  return text[3] != '\0';
}
