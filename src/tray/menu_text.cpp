#include "tray/menu_text.h"

#include "tray/bounded_text.h"

size_t FormatFriendLabel(char* out, size_t capacity, const char* name, uint32_t address) {
  BoundedText<char> label = StartBoundedText(out, capacity);
  AppendText(&label, "=> ");
  AppendText(&label, name);
  AppendText(&label, " (");
  for (int shift = 24; shift >= 0; shift -= 8) {
    AppendUnsigned(&label, (address >> shift) & 0xFF);
    AppendText(&label, shift != 0 ? "." : ")");
  }
  return label.length;
}

size_t ComposeEntryText(char16_t* out, size_t capacity, const char* label, const char* shortcut) {
  BoundedText<char16_t> entry = StartBoundedText(out, capacity);
  AppendText(&entry, label);
  AppendText(&entry, "\t");
  AppendText(&entry, shortcut);
  return entry.length;
}

EntryTextParts SplitEntryText(const char* text) {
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
