// The hand-over from the receiver thread to the main thread.
//
// One slot under one lock holds what the main thread shows: the latest arrival's text, how
// many clips wait to be pasted and the clips refused, counted by reason. The receiver thread
// writes into it and asks for the main thread's attention with one request (a posted
// message) at a time; the main thread takes a snapshot of the whole slot when it gets to it.
// Arrivals that come before it does replace each other: only the latest is announced.
#pragma once

#include <cstdint>

#include "base/refusal_reason.h"
#include "tray/arrival_text.h"

// One look at the slot, taken under its lock.
struct HandOverSnapshot {
  char16_t arrival[kArrivalTextSize];  // the latest arrival's text; empty before the first
  bool arrivalFresh;                   // that arrival has not been taken before
  uint32_t clipsWaiting;               // clips queued and not yet pasted
  uint32_t refused[kRefusalReasonCount];
};

// Asks the main thread to call TakeHandOver (posts it a message); false when that failed.
// Called with the slot's lock held, so it must not wait for the main thread.
typedef bool (*RequestHandOverTake)();

// Receiver thread, queue lock held (the slot's lock is always taken after it, never
// before): composes the text for clip from senderName (nullptr: an unknown sender) into the
// slot and calls request unless a request is already on its way. A failed request is made
// again at the next arrival or refusal. Waits for nothing but the slot's lock.
void PutArrival(const char* senderName, const uint8_t* clip, RequestHandOverTake request);
// Receiver thread, as PutArrival: counts one refused clip under its reason.
void PutRefusal(RefusalReason reason, RequestHandOverTake request);
// Whoever changed the queue, queue lock held: the clips now waiting. A count lower than the
// one before means a paste made room: the count of clips the full queue refused starts again.
// Asks for nothing: the receiver's change comes with an arrival, the main thread's own
// change is shown by the main thread.
void PutClipsWaiting(uint32_t count);

// Main thread, on the request: the whole slot; the arrival is no longer fresh and the next
// arrival or refusal asks again. Takes no other lock.
void TakeHandOver(HandOverSnapshot* snapshot);
// Main thread, whenever it redraws the tip: the counts, leaving the arrival and the request
// as they are.
void PeekHandOverCounts(HandOverSnapshot* snapshot);
