// Received clips and the first-in, first-out queue in which they wait to be pasted.
//
// A clip is one heap block: a 32-bit byte count, then the payload exactly as received.
// It is referred to by the address of its first payload byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Where clip blocks and pool blocks come from (std::malloc). Tests point it at an
// allocator that fails, to show that running out of memory loses a clip, not the program.
extern void* (*ClipQueueAllocate)(size_t size);

// A block with room for payloadCapacity bytes and a count of 0; nullptr when memory
// cannot be had. The caller owns it until it is enqueued.
uint8_t* NewReceivedClip(uint32_t payloadCapacity);
uint32_t ClipCount(const uint8_t* clip);
void SetClipCount(uint8_t* clip, uint32_t count);
// Releases the whole block, from the address of its count.
void FreeReceivedClip(uint8_t* clip);
// Clip blocks made and not yet released, whoever holds them: shows that every clip
// taken off the network is released once it has been pasted.
uint32_t LiveClipBlocks();

struct PendingClipNode {
  PendingClipNode* older;  // on the free list: the next free node
  PendingClipNode* newer;
  uint8_t* clip;
  int32_t sender;  // friend index, -1 for none
};

struct PendingClipQueue {
  uint32_t count;
  PendingClipNode* oldest;
  PendingClipNode* newest;
  void* blocks;  // the pool block allocated last; each begins with a pointer to the one before
  PendingClipNode* freeList;
  PendingClipNode* cursor;
  PendingClipNode* limit;
  int32_t capacity;
};

extern PendingClipQueue PendingClips;

// The one lock over PendingClips, its pool and the queued clips. Any other lock is
// taken after this one, never before it.
void LockPendingClips();
void UnlockPendingClips();

// The queue operations below expect the lock to be held.
// Returns false (the clip stays the caller's) when no node can be had.
bool EnqueueClip(uint8_t* clip, int32_t sender);
// The oldest clip and its sender, or false when the queue is empty.
bool PeekOldestClip(uint8_t** clip, int32_t* sender);
// Unlinks the oldest node (the queue must not be empty); its clip is now the caller's.
void RemoveOldestClip();
// Releases the pool and every clip still queued, leaving the queue as at program load
// (run at process exit, after the receiver thread has ended); takes the lock itself.
void ReleasePendingClips();
