// The friend table: one record per configured peer, filled once at start-up in the
// order of the "Friends" section and read-only afterwards (also by the receiver thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/hotkey_text.h"

// Whether a friend can be sent to, and if not, why not: a send names the reason.
enum FriendReach {
  kReachSendable,     // a valid address followed by a comma
  kReachReceiveOnly,  // a valid address and no comma: the friend only sends to us
  kReachBadAddress,   // the address is not four numbers from 0 to 255: never sent to
};

struct Friend {
  char* name;         // owned, UTF-8
  char* hotkeyText;   // owned, UTF-8; the hotkey part as written, empty when none
  uint32_t address;   // IPv4, host byte order; 0 with kReachBadAddress
  uint16_t hotkeyId;  // the id of the hotkey the friend holds; 0 when none (none named,
                      // not a hotkey, another entry's chord, or registration refused)
  FriendReach reach;
  HotkeySpec hotkey;  // the chord to register under hotkeyId
};

struct FriendTable {
  int32_t count;
  int32_t capacity;
  Friend* items;  // owned
};

extern FriendTable Friends;

// Allocator of the table's storage and of the records' strings (std::malloc); tests
// replace it to make an allocation fail. Everything it returns is released with std::free.
extern void* (*FriendAllocate)(size_t size);

// Adds one slot at the end and returns its index; the caller fills every field.
// Returns -1, leaving the table as it was, when memory cannot be had.
int32_t AppendFriend(FriendTable* table);
// Releases the records' strings and storage and empties the table.
void ReleaseFriends(FriendTable* table);
// Releases the program's table (run at process exit).
void ReleaseFriendTable();
// Index of the first friend with this address, or -1. A friend whose address could not be
// read matches no sender.
int32_t FindSender(const FriendTable& table, uint32_t address);
