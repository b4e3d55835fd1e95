#include "tray/arrival_text.h"

#include "base/ansi_text.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "tray/bounded_text.h"
#include "tray/bounded_utf.h"

namespace {

const size_t kPreviewLength = 40;  // characters
// No code page takes more than 4 bytes for a character, so this many bytes of the text
// hold its first 40 characters whole; each byte gives at most one UTF-16 unit.
const size_t kPreviewBytes = 4 * kPreviewLength;

void AppendPreview(BoundedText<char16_t>* text, const uint8_t* clip, uint32_t count) {
  IncomingText in = ReadClipDatagram(clip, count);
  char16_t preview[kPreviewBytes];
  size_t units;
  if (in.utf8) {
    units =
        Utf8ToUtf16(in.utf8, Utf8CutLength(in.utf8, in.utf8Length, kPreviewBytes), preview, kPreviewBytes);
  } else {
    units = AnsiToUtf16(clip, in.ansiLength < kPreviewBytes ? in.ansiLength : kPreviewBytes, preview,
                        kPreviewBytes);
  }
  if (units > kPreviewBytes) units = kPreviewBytes;
  AppendUtf16(text, preview, Utf16CharactersLength(preview, units, kPreviewLength));
}

}  // namespace

void ComposeArrivalText(char16_t text[kArrivalTextSize], const char* senderName, const uint8_t* clip) {
  BoundedText<char16_t> out = StartBoundedText(text, kArrivalTextSize);
  if (!senderName) {
    AppendText(&out, "You received text from an unknown user");
    return;
  }
  uint32_t count = ClipCount(clip);
  AppendText(&out, "You received text from ");
  AppendUtf8(&out, senderName);
  AppendText(&out, "  (");
  AppendSigned(&out, static_cast<int32_t>(count));
  AppendText(&out, " o)\n\"");
  AppendPreview(&out, clip, count);
  AppendText(&out, " ...\"");
}

void CopyCutText(char16_t* field, size_t fieldSize, const char16_t* text) {
  BoundedText<char16_t> out = StartBoundedText(field, fieldSize);
  size_t length = 0;
  while (text[length]) ++length;
  AppendUtf16(&out, text, length);
}
