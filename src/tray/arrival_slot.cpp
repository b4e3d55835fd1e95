#include "tray/arrival_slot.h"

#include <mutex>

namespace {

// Never held while waiting for anything but itself, so neither thread can hold up the
// other for longer than the composing or copying of one text.
std::mutex ArrivalSlotLock;
char16_t ArrivalSlot[kArrivalTextSize];
bool ArrivalRequested = false;  // the main thread has been asked and has not yet taken the slot

}  // namespace

void PutArrival(const char* senderName, const uint8_t* clip, RequestArrivalTake request) {
  std::lock_guard<std::mutex> hold(ArrivalSlotLock);
  ComposeArrivalText(ArrivalSlot, senderName, clip);
  // One request announces however many arrivals come before the main thread takes it.
  if (!ArrivalRequested) ArrivalRequested = request();
}

bool TakeArrival(char16_t text[kArrivalTextSize]) {
  std::lock_guard<std::mutex> hold(ArrivalSlotLock);
  if (!ArrivalRequested) return false;
  CopyCutText(text, kArrivalTextSize, ArrivalSlot);
  ArrivalRequested = false;
  return true;
}
