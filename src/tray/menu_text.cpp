#include "tray/menu_text.h"

#include "tray/bounded_text.h"
#include "tray/bounded_utf.h"

size_t FormatFriendLabel(char* out, size_t capacity, const char* name, uint32_t address) {
  BoundedText<char> label = StartBoundedText(out, capacity);
  AppendText(&label, "=> ");
  AppendUtf8Bytes(&label, name);
  AppendText(&label, " (");
  for (int shift = 24; shift >= 0; shift -= 8) {
    AppendUnsigned(&label, (address >> shift) & 0xFF);
    AppendText(&label, shift != 0 ? "." : ")");
  }
  return label.length;
}

size_t ComposeEntryText(char16_t* out, size_t capacity, const char* label, const char* shortcut) {
  BoundedText<char16_t> entry = StartBoundedText(out, capacity);
  AppendUtf8(&entry, label);
  AppendText(&entry, "\t");
  AppendUtf8(&entry, shortcut);
  return entry.length;
}

EntryTextParts SplitEntryText(const char16_t* text) {
  size_t length = 0;
  size_t lastTab = 0;
  bool hasTab = false;
  for (; text[length]; ++length) {
    if (text[length] == '\t') {
      lastTab = length;
      hasTab = true;
    }
  }
  if (!hasTab) return EntryTextParts{length, false, length};
  size_t leftLength = lastTab;
  while (leftLength > 0 && (text[leftLength - 1] == ' ' || text[leftLength - 1] == '\t')) --leftLength;
  return EntryTextParts{leftLength, true, lastTab + 1};
}

void DropCutSurrogate(char16_t* text) {
  size_t length = 0;
  while (text[length]) ++length;
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) text[length - 1] = 0;
}
