#include "tray/arrival_slot.h"

#include "base/shared_lock.h"

namespace {

char16_t ArrivalSlot[kArrivalTextSize];
bool ArrivalRequested = false;  // the main thread has been asked and has not yet taken the slot

}  // namespace

// The slot's lock is never held while waiting for anything but itself, so neither thread
// can hold up the other for longer than the composing or copying of one text.
void PutArrival(const char* senderName, const uint8_t* clip, RequestArrivalTake request) {
  AcquireSharedLock(kArrivalSlotLock);
  ComposeArrivalText(ArrivalSlot, senderName, clip);
  // One request announces however many arrivals come before the main thread takes it.
  if (!ArrivalRequested) ArrivalRequested = request();
  ReleaseSharedLock(kArrivalSlotLock);
}

bool TakeArrival(char16_t text[kArrivalTextSize]) {
  AcquireSharedLock(kArrivalSlotLock);
  bool requested = ArrivalRequested;
  if (requested) CopyCutText(text, kArrivalTextSize, ArrivalSlot);
  ArrivalRequested = false;
  ReleaseSharedLock(kArrivalSlotLock);
  return requested;
}
