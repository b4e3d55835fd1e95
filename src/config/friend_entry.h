// One entry of the "Friends" section: "name=a.b.c.d" optionally followed by
// ",hotkey text".
#pragma once

#include <cstdint>

#include "config/friend_table.h"

struct FriendEntry {
  char* name;            // points into the entry
  char* value;           // points into the entry
  uint32_t address;      // host byte order
  int32_t hotkeyOffset;  // where the hotkey text starts in value; 0 when no comma was read
};

// Splits the entry at its first "=" (overwritten with a NUL) and reads the value's
// address and hotkey offset. Returns false, leaving the entry untouched, when it has no "=".
bool SplitFriendEntry(char* entry, FriendEntry* out);

// Appends a record for the entry to the table: name and hotkeyText are new copies that
// the record owns, hotkeyId is 0 and sendSocket is kInvalidSocket. Returns the record's
// index and sets *hotkey to the hotkey text inside the entry (nullptr when the value has
// no hotkey part). Returns -1 and leaves the table as it was when the entry has no "="
// or memory cannot be had.
int32_t AddFriendEntry(FriendTable* table, char* entry, char** hotkey);
