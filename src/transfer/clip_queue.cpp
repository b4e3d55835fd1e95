#include "transfer/clip_queue.h"

#include <cstdlib>
#include <cstring>

#include "base/shared_lock.h"
#include "tray/arrival_slot.h"

PendingClipQueue PendingClips = {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};

namespace {

const int32_t kMinimumBlockNodes = 100;

// A pool block: the block allocated before it, then its nodes.
struct PoolBlock {
  PoolBlock* previous;
};

PendingClipNode* FirstNode(PoolBlock* block) {
  return reinterpret_cast<PendingClipNode*>(block + 1);
}

bool AllocatePoolBlock(PendingClipQueue* queue) {
  int64_t nodes = (static_cast<int64_t>(queue->capacity) * 3 + 3) / 2;
  if (nodes < kMinimumBlockNodes) nodes = kMinimumBlockNodes;
  if (queue->capacity + nodes > INT32_MAX) return false;
  size_t size = sizeof(PoolBlock) + sizeof(PendingClipNode) * static_cast<size_t>(nodes);
  auto* block = static_cast<PoolBlock*>(ClipQueueAllocate(size));
  if (!block) return false;
  block->previous = static_cast<PoolBlock*>(queue->blocks);
  queue->blocks = block;
  queue->capacity += static_cast<int32_t>(nodes);
  queue->cursor = FirstNode(block);
  queue->limit = queue->cursor + nodes;
  return true;
}

// Given-back nodes first, so that the pool grows only when more clips wait at once
// than ever before.
PendingClipNode* TakeNode(PendingClipQueue* queue) {
  if (queue->freeList) {
    PendingClipNode* node = queue->freeList;
    queue->freeList = node->older;
    return node;
  }
  if (queue->cursor == queue->limit && !AllocatePoolBlock(queue)) return nullptr;
  return queue->cursor++;
}

}  // namespace

void LockPendingClips() {
  AcquireSharedLock(kPendingClipsLock);
}
void UnlockPendingClips() {
  ReleaseSharedLock(kPendingClipsLock);
}

bool RoomForClip(int32_t sender) {
  return PendingClips.count < kMaxPendingClips && (sender >= 0 || PendingClips.strangers < kMaxStrangerClips);
}

bool EnqueueClip(uint8_t* clip, int32_t sender) {
  PendingClipQueue* queue = &PendingClips;
  if (!RoomForClip(sender)) return false;
  PendingClipNode* node = TakeNode(queue);
  if (!node) return false;
  queue->count++;
  if (sender < 0) queue->strangers++;
  PutClipsWaiting(queue->count);
  node->newer = nullptr;
  node->older = queue->newest;
  if (queue->newest)
    queue->newest->newer = node;
  else
    queue->oldest = node;
  queue->newest = node;
  node->clip = clip;
  node->sender = sender;
  return true;
}

bool PeekOldestClip(uint8_t** clip, int32_t* sender) {
  PendingClipNode* node = PendingClips.oldest;
  if (!node) return false;
  *clip = node->clip;
  *sender = node->sender;
  return true;
}

void RemoveOldestClip() {
  PendingClipQueue* queue = &PendingClips;
  PendingClipNode* node = queue->oldest;
  queue->oldest = node->newer;
  if (node == queue->newest)
    queue->newest = node->older;
  else
    node->newer->older = node->older;
  node->older = queue->freeList;
  queue->freeList = node;
  queue->count--;
  if (node->sender < 0) queue->strangers--;
  PutClipsWaiting(queue->count);
}

bool ReturnClipToHead(uint8_t* clip, int32_t sender) {
  PendingClipQueue* queue = &PendingClips;
  PendingClipNode* node = TakeNode(queue);
  if (!node) return false;
  queue->count++;
  if (sender < 0) queue->strangers++;
  PutClipsWaiting(queue->count);
  node->older = nullptr;
  node->newer = queue->oldest;
  if (queue->oldest)
    queue->oldest->older = node;
  else
    queue->newest = node;
  queue->oldest = node;
  node->clip = clip;
  node->sender = sender;
  return true;
}

bool QueueAndAnnounceClip(uint8_t* clip, int32_t sender, AnnounceClip announce, AnnounceRefusal refuse) {
  LockPendingClips();
  bool room = RoomForClip(sender);
  bool queued = room && EnqueueClip(clip, sender);
  if (queued)
    announce(clip, sender);
  else if (!room)
    refuse();
  UnlockPendingClips();
  if (!queued) FreeReceivedClip(clip);
  return queued;
}

HandOverResult HandOverOldestClip(HandOverClip handOver, void* context) {
  uint8_t* clip = nullptr;
  int32_t sender = -1;
  LockPendingClips();
  bool pending = PeekOldestClip(&clip, &sender);
  UnlockPendingClips();
  if (!pending) return kNothingPending;
  if (!handOver(clip, sender, context)) return kNotHandedOver;

  // Only this thread removes clips, so the oldest is still this one; were it not, the
  // queue is left alone rather than a clip lost.
  uint8_t* oldest = nullptr;
  LockPendingClips();
  bool stillOldest = PeekOldestClip(&oldest, &sender) && oldest == clip;
  if (stillOldest) RemoveOldestClip();
  UnlockPendingClips();
  if (!stillOldest) return kNotHandedOver;
  FreeReceivedClip(clip);  // the clip is this operation's alone since its removal
  return kHandedOver;
}

uint32_t CountPendingClips() {
  LockPendingClips();
  uint32_t count = PendingClips.count;
  UnlockPendingClips();
  return count;
}

void ReleasePendingClips() {
  LockPendingClips();
  for (PendingClipNode* node = PendingClips.oldest; node; node = node->newer) FreeReceivedClip(node->clip);
  auto* block = static_cast<PoolBlock*>(PendingClips.blocks);
  while (block) {
    PoolBlock* previous = block->previous;
    std::free(block);
    block = previous;
  }
  PendingClips = PendingClipQueue{0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
  PutClipsWaiting(0);
  UnlockPendingClips();
}
