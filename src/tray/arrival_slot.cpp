#include "tray/arrival_slot.h"

#include "base/shared_lock.h"

namespace {

char16_t ArrivalSlot[kArrivalTextSize];
bool ArrivalRequested = false;  // the main thread has been asked and has not yet taken the slot
bool ArrivalFresh = false;      // the text has not been taken yet
uint32_t Refused = 0;           // clips refused since the main thread last cleared the count

}  // namespace

// The slot's lock is never held while waiting for anything but itself, so neither thread
// can hold up the other for longer than the composing or copying of one text.
void PutArrival(const char* senderName, const uint8_t* clip, RequestArrivalTake request) {
  AcquireSharedLock(kArrivalSlotLock);
  ComposeArrivalText(ArrivalSlot, senderName, clip);
  ArrivalFresh = true;
  // One request announces however many arrivals come before the main thread takes it.
  if (!ArrivalRequested) ArrivalRequested = request();
  ReleaseSharedLock(kArrivalSlotLock);
}

bool TakeArrival(char16_t text[kArrivalTextSize]) {
  AcquireSharedLock(kArrivalSlotLock);
  bool fresh = ArrivalFresh;
  if (fresh) CopyCutText(text, kArrivalTextSize, ArrivalSlot);
  ArrivalFresh = false;
  ArrivalRequested = false;
  ReleaseSharedLock(kArrivalSlotLock);
  return fresh;
}

void PutRefusal(RequestArrivalTake request) {
  AcquireSharedLock(kArrivalSlotLock);
  if (Refused != UINT32_MAX) ++Refused;
  if (!ArrivalRequested) ArrivalRequested = request();
  ReleaseSharedLock(kArrivalSlotLock);
}

uint32_t RefusedClips() {
  AcquireSharedLock(kArrivalSlotLock);
  uint32_t refused = Refused;
  ReleaseSharedLock(kArrivalSlotLock);
  return refused;
}

void ClearRefusedClips() {
  AcquireSharedLock(kArrivalSlotLock);
  Refused = 0;
  ReleaseSharedLock(kArrivalSlotLock);
}
