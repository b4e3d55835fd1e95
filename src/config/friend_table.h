// The friend table: one record per configured peer, filled once at start-up in the
// order of the "Friends" section and read-only afterwards (also by the receiver thread).
#pragma once

#include <cstddef>
#include <cstdint>

// A Winsock SOCKET, kept as a plain integer so that this header stays portable.
using SocketHandle = uintptr_t;
constexpr SocketHandle kInvalidSocket = ~SocketHandle(0);

struct Friend {
  char* name;         // owned
  char* hotkeyText;   // owned; empty when the entry names no hotkey
  uint32_t address;   // IPv4, host byte order
  uint16_t hotkeyId;  // 0 when none
  SocketHandle sendSocket;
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
// Releases the record storage (run at process exit).
void ReleaseFriendTable();
// Index of the first friend with this address, or -1.
int32_t FindSender(const FriendTable& table, uint32_t address);
