// Datagrams the receiver refused (from no friend, or without a valid authentication
// record), counted on the receiver thread and shown in the tip by the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Asks the main thread to show the count (posts it a message); false when that failed.
typedef bool (*RequestRefusalShow)();

// Receiver thread: counts one refused datagram and calls request unless a request is
// already on its way, so that a flood of refusals posts one message at a time.
void CountRefusal(RequestRefusalShow request);
// Main thread: the count so far; the next refusal asks again.
uint32_t TakeRefusalCount();
