#include "transfer/clip_text.h"

#include <cstring>

#include "transfer/clip_queue.h"

namespace {
bool HoldsNul(const uint8_t* clip) {
  return std::memchr(clip, 0, ClipCount(clip)) != nullptr;
}
}  // namespace

uint32_t ClipboardTextSize(const uint8_t* clip) {
  uint32_t count = ClipCount(clip);
  return HoldsNul(clip) ? count : count + 1;
}

void CopyClipboardText(uint8_t* block, const uint8_t* clip) {
  uint32_t count = ClipCount(clip);
  if (count) std::memcpy(block, clip, count);
  if (!HoldsNul(clip)) block[count] = 0;
}
