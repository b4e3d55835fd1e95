// One entry of the "Friends" section: "name=a.b.c.d" optionally followed by
// ",hotkey text".
#pragma once

#include <cstdint>

#include "config/friend_table.h"

// What a friend's value says, read by the one address parser that both loading and
// the start-up problem list use.
struct FriendValue {
  bool validAddress;   // four decimal numbers of 0 to 255, dots between them
  uint32_t address;    // host byte order; 0 when not valid
  bool hasComma;       // the hotkey part is there (perhaps empty)
  const char* hotkey;  // after the comma and the blanks after it; nullptr without a comma
};

// Reads a friend's value: blanks (space, tab) are allowed around each number, dot and
// the comma; the address ends at the first comma or the value's end. Anything else (a
// fifth number, a sign, a number over 255, a word, a port) makes the address invalid,
// never another address.
FriendValue ReadFriendValue(const char* value);

// Appends a record for the entry: name and hotkeyText (the value's hotkey part, whole)
// are new copies the record owns; address and reach come from ReadFriendValue; hotkeyId
// is 0 and hotkey empty until the caller has parsed the chord. Returns the record's
// index, or -1 (the table as it was) when memory cannot be had.
int32_t AddFriendEntry(FriendTable* table, const char* name, const FriendValue& value);
