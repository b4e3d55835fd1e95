#include "tray/about_text.h"

#include "tray/bounded_text.h"

size_t ComposeAboutText(char* out, size_t capacity, uint64_t fileVersion, const char* buildDate) {
  auto part = [fileVersion](int shift) { return static_cast<uint32_t>((fileVersion >> shift) & 0xFFFF); };
  BoundedText<char> text = StartBoundedText(out, capacity);
  AppendText(&text, "Tessaloranth v");
  AppendUnsigned(&text, part(48));
  AppendText(&text, ".");
  AppendUnsigned(&text, part(32));
  AppendText(&text, ".");
  AppendUnsigned(&text, part(16));
  AppendText(&text, " build:");
  AppendUnsigned(&text, part(0));
  // A static control breaks lines at CR LF.
  AppendText(&text, "\r\n(C) 2026 the authors.\r\n");
  AppendText(&text, buildDate);
  return text.length;
}
