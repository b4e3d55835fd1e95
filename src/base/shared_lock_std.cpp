#include <mutex>

#include "base/shared_lock.h"

namespace {
std::mutex Locks[kSharedLockCount];
}  // namespace

void AcquireSharedLock(SharedLock lock) {
  Locks[lock].lock();
}

void ReleaseSharedLock(SharedLock lock) {
  Locks[lock].unlock();
}
