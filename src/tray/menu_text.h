// The texts of the tray menu's owner-drawn entries: composing a friend's label and an
// entry's stored text, and splitting that text again for painting.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMenuLabelCapacity = 1024;      // bytes
constexpr size_t kMenuEntryTextCapacity = 1024;  // UTF-16 code units
constexpr char kPasteEntryLabel[] = "<= Paste from Network";

// "=> name (a.b.c.d)" in UTF-8 (name is UTF-8), the address's most significant byte
// first. A label that does not fit in capacity bytes is cut at the end, never inside a
// character. Returns its length.
size_t FormatFriendLabel(char* out, size_t capacity, const char* name, uint32_t address);

// The label, a tab and the shortcut text (both UTF-8) in UTF-16. Cut at the end, never
// inside a character, when it does not fit in capacity units. Returns the number of
// units before the terminating zero.
size_t ComposeEntryText(char16_t* out, size_t capacity, const char* label, const char* shortcut);

// An entry's text split at its last tab: the label is text[0, leftLength); the shortcut
// starts at text + rightStart and runs to the end, present only when hasRight.
struct EntryTextParts {
  size_t leftLength;
  bool hasRight;
  size_t rightStart;
};

// Blanks and tabs just before the last tab belong to neither part.
EntryTextParts SplitEntryText(const char16_t* text);

// A text read back cut to a buffer may end in the first half of a surrogate pair, whose
// second half was cut off: that half is dropped.
void DropCutSurrogate(char16_t* text);
