#include "base/received_clip.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

void* (*ClipQueueAllocate)(size_t size) = std::malloc;

namespace {

std::atomic<uint32_t> ClipBlocks{0};  // made by NewReceivedClip, not yet released

const size_t kCountSize = sizeof(uint32_t);

}  // namespace

uint8_t* NewReceivedClip(uint32_t payloadCapacity) {
  if (payloadCapacity > SIZE_MAX - kCountSize) return nullptr;
  auto* block = static_cast<uint8_t*>(ClipQueueAllocate(kCountSize + payloadCapacity));
  if (!block) return nullptr;
  ClipBlocks++;
  uint8_t* clip = block + kCountSize;
  SetClipCount(clip, 0);
  return clip;
}

uint32_t ClipCount(const uint8_t* clip) {
  uint32_t count;
  std::memcpy(&count, clip - kCountSize, kCountSize);
  return count;
}

void SetClipCount(uint8_t* clip, uint32_t count) {
  std::memcpy(clip - kCountSize, &count, kCountSize);
}

void FreeReceivedClip(uint8_t* clip) {
  if (!clip) return;
  std::free(clip - kCountSize);
  ClipBlocks--;
}

uint32_t LiveClipBlocks() {
  return ClipBlocks.load();
}

uint8_t* CopyReceivedClip(const uint8_t* clip) {
  uint32_t count = ClipCount(clip);
  uint8_t* copy = NewReceivedClip(count);
  if (!copy) return nullptr;
  if (count) std::memcpy(copy, clip, count);
  SetClipCount(copy, count);
  return copy;
}
