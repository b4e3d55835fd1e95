#include "tray/menu_text.h"

#include "tray/bounded_text.h"

size_t FormatFriendLabel(char* out, size_t capacity, const char* name, uint32_t address) {
  BoundedText label = StartBoundedText(out, capacity);
  AppendText(&label, "=> ");
  AppendText(&label, name);
  AppendText(&label, " (");
  for (int shift = 24; shift >= 0; shift -= 8) {
    AppendUnsigned(&label, (address >> shift) & 0xFF);
    AppendText(&label, shift != 0 ? "." : ")");
  }
  return label.length;
}

namespace {

// Widens bytes until the end of the text or until only the terminator's unit is left.
size_t WidenInto(char16_t* out, size_t capacity, size_t length, const char* bytes) {
  for (; *bytes && length + 1 < capacity; ++bytes) out[length++] = static_cast<unsigned char>(*bytes);
  return length;
}

}  // namespace

size_t ComposeEntryText(char16_t* out, size_t capacity, const char* label, const char* shortcut) {
  size_t length = WidenInto(out, capacity, 0, label);
  length = WidenInto(out, capacity, length, "\t");
  length = WidenInto(out, capacity, length, shortcut);
  out[length] = 0;
  return length;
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
