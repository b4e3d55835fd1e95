// The two locks over the state that the receiver thread shares with the main thread.
// Portable callers see only these functions; the build picks the platform's lock (a slim
// reader/writer lock on Windows, std::mutex elsewhere) so that the program does not carry
// a threads library and the C++ exception machinery for two locks.
#pragma once

enum SharedLock {
  kPendingClipsLock,  // the pending-clip queue, its pool and the queued clips
  kArrivalSlotLock,   // the arrival hand-over; always taken after the queue lock
  kSharedLockCount
};

void AcquireSharedLock(SharedLock lock);
void ReleaseSharedLock(SharedLock lock);
