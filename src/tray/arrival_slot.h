// The hand-over of arrivals from the receiver thread to the main thread.
//
// The receiver thread composes each arrival's text into one slot and asks for the main
// thread's attention; the main thread takes the latest text when it gets to it. Arrivals
// that come before it does replace each other: only the latest is announced.
#pragma once

#include <cstdint>

#include "tray/arrival_text.h"

// Asks the main thread to call TakeArrival (posts it a message); false when that failed.
// Called with the slot's lock held, so it must not wait for the main thread.
typedef bool (*RequestArrivalTake)();

// Receiver thread, queue lock held (the slot's lock is taken after it, never before):
// composes the text for clip from senderName (nullptr: an unknown sender) into the slot
// and calls request unless a request is already on its way. A failed request is made
// again at the next arrival. Waits for nothing but the slot's lock.
void PutArrival(const char* senderName, const uint8_t* clip, RequestArrivalTake request);

// Main thread: copies the latest arrival text into text and returns true, or returns
// false when it was already taken. Takes no other lock.
bool TakeArrival(char16_t text[kArrivalTextSize]);

// Receiver thread, queue lock held, as PutArrival: counts a clip that the full queue
// refused and calls request unless a request is already on its way.
void PutRefusal(RequestArrivalTake request);
// Main thread: the clips refused since the last ClearRefusedClips.
uint32_t RefusedClips();
// Main thread, once a paste has made room in the queue: starts the count again.
void ClearRefusedClips();
