#include <windows.h>

#include "base/shared_lock.h"

namespace {
// Zero is SRWLOCK_INIT: the locks need no set-up and no tear-down.
SRWLOCK Locks[kSharedLockCount];
}  // namespace

void AcquireSharedLock(SharedLock lock) {
  AcquireSRWLockExclusive(&Locks[lock]);
}

void ReleaseSharedLock(SharedLock lock) {
  ReleaseSRWLockExclusive(&Locks[lock]);
}
