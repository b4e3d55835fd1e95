// What was wrong with Tessaloranth.ini, or with what it asked for, at start-up: gathered
// while the ini is read and while the hotkeys and sockets are made, so that the user can
// be told once, in one balloon, after the program has started.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kDefaultPort = 17891;

enum ConfigProblemKind {
  kProblemPort,           // text: the Port value; the default port is used instead
  kProblemHotkeyText,     // text: a hotkey text that names no key
  kProblemHotkeyTaken,    // text: a chord that another program holds
  kProblemHotkeyShared,   // text: a chord an earlier entry of this ini holds (other: its owner)
  kProblemAddress,        // text: a friend's address that is not four numbers of 0 to 255
  kProblemPortBound,      // number: the port; error, text: why it cannot be bound (nothing is received)
  kProblemSocket,         // error, text: why no socket to send with could be made (nothing is sent)
  kProblemIniUnreadable,  // error, text: why the ini could not be read (nothing is sent or taken)
  kProblemKeyTooLong,     // number: the passphrase's characters (nothing is sent or taken)
  kProblemKeyBlank,       // SharedKey= is there with nothing in it: no key is used
  kProblemNoFriends,      // the Friends section names nobody
  kProblemNoEncryption,   // SharedKey is set and the system has no AES-GCM: encrypted clips
                          // cannot be read, and none is sent
};

constexpr size_t kProblemTextCapacity = 96;  // bytes kept of each offending text
constexpr int32_t kProblemsKept = 8;         // the balloon names only the first few

struct ConfigProblem {
  ConfigProblemKind kind;
  int32_t friendIndex;              // the friend whose entry it is; -1 for the Global section
  int32_t otherIndex;               // kProblemHotkeyShared: the friend that holds the chord, -1 the paste
  char text[kProblemTextCapacity];  // UTF-8, cut between characters when longer
  uint32_t number;                  // see the kinds
  uint32_t error;                   // the system's error number, 0 when none
};

struct ConfigProblems {
  int32_t count;  // every problem found, also those beyond kProblemsKept
  ConfigProblem items[kProblemsKept];
};

extern ConfigProblems StartupProblems;

// Records a problem; text (UTF-8) is copied up to its end or, for an address, its comma,
// cut between characters when it is longer than the record holds.
void AddConfigProblem(ConfigProblems* problems, ConfigProblemKind kind, int32_t friendIndex,
                      int32_t otherIndex, const char* text);
// Records a problem of the program rather than of an entry: a number and the system's
// error with its message (UTF-8; may be empty).
void AddSystemProblem(ConfigProblems* problems, ConfigProblemKind kind, uint32_t number, uint32_t error,
                      const char* message);

// The first length bytes of UTF-8 text into out, as many whole characters as fit in
// capacity - 1 bytes, and a NUL.
void CopyUtf8Cut(char* out, size_t capacity, const char* text, size_t length);
