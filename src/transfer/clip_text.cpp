#include "transfer/clip_text.h"

#include <cstring>

#include "base/received_clip.h"
#include "base/wire_text.h"

uint32_t ClipboardTextSize(const uint8_t* clip) {
  IncomingText text = ReadClipDatagram(clip, ClipCount(clip));
  if (text.hasExtension) return static_cast<uint32_t>(text.ansiLength + 1);
  return text.hasNul ? ClipCount(clip) : ClipCount(clip) + 1;
}

void CopyClipboardText(uint8_t* block, const uint8_t* clip) {
  uint32_t size = ClipboardTextSize(clip);
  uint32_t count = ClipCount(clip);
  uint32_t copied = size < count ? size : count;
  if (copied) std::memcpy(block, clip, copied);
  if (copied < size) block[copied] = 0;
}
