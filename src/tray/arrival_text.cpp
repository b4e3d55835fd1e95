#include "tray/arrival_text.h"

#include "base/received_clip.h"
#include "tray/bounded_text.h"
#include "tray/notice_text.h"

namespace {

const size_t kPreviewLength = 40;

// Each byte widens to the character of the same value; the preview stops at the clip's
// first NUL and never reads beyond length.
void AppendBytes(BoundedText<char16_t>* text, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length && bytes[i]; ++i) AppendChar(text, static_cast<char16_t>(bytes[i]));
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
  AppendFriendName(&out, senderName);
  AppendText(&out, "  (");
  AppendSigned(&out, static_cast<int32_t>(count));
  AppendText(&out, " o)\n\"");
  AppendBytes(&out, clip, count < kPreviewLength ? count : kPreviewLength);
  AppendText(&out, " ...\"");
}

void CopyCutText(char16_t* field, size_t fieldSize, const char16_t* text) {
  BoundedText<char16_t> out = StartBoundedText(field, fieldSize);
  for (; *text; ++text) AppendChar(&out, *text);
}
