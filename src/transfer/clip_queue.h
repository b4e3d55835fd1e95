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
  uint32_t strangers;  // queued clips from addresses that are no friend's
};

// The bound of the queue: a sender that never stops would otherwise take all memory.
// Beyond it an arrival is refused (dropped and counted), until pastes make room. A clip is
// one datagram, at most 65,507 bytes, so 1,000 of them hold at most 62.5 MiB.
const uint32_t kMaxPendingClips = 1000;
// Clips from addresses that are no friend's hold at most a tenth of the queue, so that a
// stranger's flood never leaves a friend's clip without room.
const uint32_t kMaxStrangerClips = kMaxPendingClips / 10;

extern PendingClipQueue PendingClips;

// The one lock over PendingClips, its pool and the queued clips. Any other lock is
// taken after this one, never before it.
void LockPendingClips();
void UnlockPendingClips();

// The queue operations below expect the lock to be held. Each change of the count is
// written into the hand-over to the main thread (PutClipsWaiting) under this lock.
// Whether a clip from sender (a friend's index, -1 for none) fits within the bounds.
bool RoomForClip(int32_t sender);
// Returns false (the clip stays the caller's) when it does not fit or no node can be had.
bool EnqueueClip(uint8_t* clip, int32_t sender);
// The oldest clip and its sender, or false when the queue is empty.
bool PeekOldestClip(uint8_t** clip, int32_t* sender);
// Unlinks the oldest node (the queue must not be empty); its clip is now the caller's.
void RemoveOldestClip();
// Puts a clip that was taken off the queue back in front of the oldest, so that the next
// paste takes it again. It was in the queue a moment ago, so the bound does not refuse
// it. Returns false (the clip stays the caller's) only when no node can be had.
bool ReturnClipToHead(uint8_t* clip, int32_t sender);
// The two threads' protocol over the queue. Each takes the lock itself.

// Called under the queue lock, right after the clip was queued; any lock it takes comes
// after the queue lock, and it must not wait for the main thread.
typedef void (*AnnounceClip)(const uint8_t* clip, int32_t sender);
// Called under the queue lock, as AnnounceClip, for a clip the full queue refused.
typedef void (*AnnounceRefusal)();
// Receiver thread: queues the clip and announces it, both under the queue lock, so that
// the announcement never names a clip the main thread has already pasted; a clip beyond
// the bound is announced as refused instead. From here on the clip is the queue's, or
// released when it was refused or no node could be had (returns false).
bool QueueAndAnnounceClip(uint8_t* clip, int32_t sender, AnnounceClip announce, AnnounceRefusal refuse);

// Called with the lock released: hands the clip over (to the clipboard) and returns
// whether that worked. The clip is only read.
typedef bool (*HandOverClip)(const uint8_t* clip, int32_t sender, void* context);
enum HandOverResult {
  kNothingPending,  // the queue was empty
  kNotHandedOver,   // the clip stays queued as the oldest
  kHandedOver,      // the clip was removed and released
};
// Main thread, the only one that removes clips: hands the oldest clip over and removes
// it only when the hand-over worked, so a busy clipboard loses nothing.
HandOverResult HandOverOldestClip(HandOverClip handOver, void* context);

// How many clips wait; takes the lock itself.
uint32_t CountPendingClips();

// Releases the pool and every clip still queued, leaving the queue as at program load
// (run at process exit, after the receiver thread has ended); takes the lock itself.
void ReleasePendingClips();
