// The first-in, first-out queue in which received clips wait to be pasted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/received_clip.h"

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
