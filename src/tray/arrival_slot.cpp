#include "tray/arrival_slot.h"

#include "base/shared_lock.h"

namespace {

HandOverSnapshot Slot = {{0}, false, 0, {0}};
bool TakeRequested = false;  // the main thread has been asked and has not yet taken the slot

void Request(RequestHandOverTake request) {
  // One request covers however many changes come before the main thread takes the slot.
  if (!TakeRequested) TakeRequested = request();
}

void CopyCounts(HandOverSnapshot* to) {
  to->clipsWaiting = Slot.clipsWaiting;
  for (int reason = 0; reason < kRefusalReasonCount; ++reason) to->refused[reason] = Slot.refused[reason];
}

}  // namespace

// The slot's lock is never held while waiting for anything but itself, so neither thread
// can hold up the other for longer than the composing or copying of one text.
void PutArrival(const char* senderName, const uint8_t* clip, RequestHandOverTake request) {
  AcquireSharedLock(kArrivalSlotLock);
  ComposeArrivalText(Slot.arrival, senderName, clip);
  Slot.arrivalFresh = true;
  Request(request);
  ReleaseSharedLock(kArrivalSlotLock);
}

void PutRefusal(RefusalReason reason, RequestHandOverTake request) {
  AcquireSharedLock(kArrivalSlotLock);
  if (Slot.refused[reason] != UINT32_MAX) ++Slot.refused[reason];
  Request(request);
  ReleaseSharedLock(kArrivalSlotLock);
}

void PutClipsWaiting(uint32_t count) {
  AcquireSharedLock(kArrivalSlotLock);
  if (count < Slot.clipsWaiting) Slot.refused[kRefusedQueueFull] = 0;
  Slot.clipsWaiting = count;
  ReleaseSharedLock(kArrivalSlotLock);
}

void TakeHandOver(HandOverSnapshot* snapshot) {
  AcquireSharedLock(kArrivalSlotLock);
  *snapshot = Slot;
  Slot.arrivalFresh = false;
  TakeRequested = false;
  ReleaseSharedLock(kArrivalSlotLock);
}

void PeekHandOverCounts(HandOverSnapshot* snapshot) {
  AcquireSharedLock(kArrivalSlotLock);
  CopyCounts(snapshot);
  ReleaseSharedLock(kArrivalSlotLock);
}
