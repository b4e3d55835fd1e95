#include "tray/arrival_text.h"

#include "base/ansi_text.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "tray/bounded_text.h"
#include "tray/bounded_utf.h"

namespace {

const size_t kPreviewLength = 40;  // characters
// The bytes of the text that are read for the preview: 40 characters of at most 4 bytes
// each, with room for the bidirectional controls that are dropped from among them. Each
// byte gives at most one UTF-16 unit.
const size_t kPreviewBytes = 4 * kPreviewLength * 3;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The controls that reorder text (embeddings, overrides, isolates and marks): in a preview
// they could make the sender's text, and the program's own words around it, read backwards.
bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Characters that belong to the character before them: combining marks of the common
// scripts, the joiners, variation selectors and emoji skin tones.
bool IsCombiningMark(char32_t c) {
  static const char32_t kRanges[][2] = {
      {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
      {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
      {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
      {0x093A, 0x094F},   {0x0951, 0x0957},   {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09D7},
      {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
      {0x200C, 0x200D},   {0x20D0, 0x20FF},   {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
      {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF},
  };
  for (const auto& range : kRanges)
    if (c >= range[0] && c <= range[1]) return true;
  return false;
}

// The preview's units from the text's first units: bidirectional controls dropped, at most
// kPreviewLength characters, never a combining mark cut off its base character (the base
// goes with its marks, unless it is the first character). more: the text goes on after
// these units, so their last character may have marks that were not read.
size_t ShapePreview(const char16_t* in, size_t length, bool more, char16_t* out) {
  size_t written = 0, characters = 0, baseStart = 0;
  bool cut = more;
  for (size_t at = 0; at < length;) {
    size_t units = IsHighSurrogate(in[at]) && at + 1 < length && IsLowSurrogate(in[at + 1]) ? 2 : 1;
    char32_t c = units == 2 ? 0x10000 + ((char32_t(in[at]) - 0xD800) << 10) + (in[at + 1] - 0xDC00) : in[at];
    if (IsBidiControl(c)) {
      at += units;
      continue;
    }
    bool mark = IsCombiningMark(c);
    if (characters == kPreviewLength) {
      cut = mark;
      break;
    }
    if (!mark) baseStart = written;
    for (size_t i = 0; i < units; ++i) out[written++] = in[at + i];
    ++characters;
    at += units;
  }
  if (cut && baseStart > 0) written = baseStart;
  return written;
}

void AppendPreview(BoundedText<char16_t>* text, const uint8_t* clip, const IncomingText& in) {
  char16_t preview[kPreviewBytes];
  size_t units;
  bool more;
  if (in.utf8) {
    size_t bytes = Utf8CutLength(in.utf8, in.utf8Length, kPreviewBytes);
    more = bytes < in.utf8Length;
    units = Utf8ToUtf16(in.utf8, bytes, preview, kPreviewBytes);
  } else {
    size_t bytes = in.ansiLength < kPreviewBytes ? in.ansiLength : kPreviewBytes;
    more = bytes < in.ansiLength;
    units = AnsiToUtf16(clip, bytes, preview, kPreviewBytes);
  }
  if (units > kPreviewBytes) units = kPreviewBytes;
  char16_t shown[kPreviewBytes];
  AppendUtf16(text, shown, ShapePreview(preview, units, more, shown));
}

}  // namespace

void ComposeArrivalText(char16_t text[kArrivalTextSize], const char* senderName, const uint8_t* clip) {
  BoundedText<char16_t> out = StartBoundedText(text, kArrivalTextSize);
  if (!senderName) {
    AppendText(&out, "You received text from an unknown user");
    return;
  }
  uint32_t count = ClipCount(clip);
  IncomingText in = ReadClipDatagram(clip, count);
  AppendText(&out, "You received text from ");
  AppendUtf8(&out, senderName);
  AppendText(&out, "  (");
  // The text's size: what follows its NUL in an extension is no text of the sender's.
  AppendUnsigned(&out, in.hasExtension ? static_cast<uint32_t>(in.ansiLength + 1) : count);
  AppendText(&out, " o)\n\"");
  AppendPreview(&out, clip, in);
  AppendText(&out, " ...\"");
}

void CopyCutText(char16_t* field, size_t fieldSize, const char16_t* text) {
  BoundedText<char16_t> out = StartBoundedText(field, fieldSize);
  size_t length = 0;
  while (text[length]) ++length;
  AppendUtf16(&out, text, length);
}
