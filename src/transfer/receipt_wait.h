// Receipts, the sending side: the clips that wait for a receipt, when each is sent again,
// when it counts as not confirmed, and what the user is told. The main thread drives it
// from a timer and from the receipts its send sockets read; nothing here waits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/receipt.h"

// The one place for the waits: after the first send, the clip is sent again when no
// receipt came within kResendWaitsMs[0], then [1] and [2] later; after the last resend it
// waits kLastWaitMs more, and then counts as not confirmed (2,500 ms after the first
// send).
const uint32_t kResendWaitsMs[] = {250, 500, 1000};
const size_t kResends = sizeof kResendWaitsMs / sizeof kResendWaitsMs[0];
const uint32_t kLastWaitMs = 750;

// At most this many clips wait at once; a clip sent while all wait goes unconfirmed and
// nobody is told (it still asks, and its receipt is ignored).
const size_t kReceiptWaitCapacity = 32;
struct ReceiptWait {
  bool used;
  uint8_t id[kRequestIdSize];
  int32_t friendIndex;
  uint32_t address;  // where the receipt must come from (the friend's), host byte order
  uint16_t port;
  uint8_t* datagram;  // the bytes sent, owned here until the wait ends
  size_t size;
  uint32_t resends;  // sent again so far
  uint64_t sentMs;   // the first send
  uint64_t dueMs;    // the next resend, or the end of the wait
};
struct ReceiptWaits {
  ReceiptWait entries[kReceiptWaitCapacity];
};

// The whole wait, from the first send to the end.
const uint32_t kReceiptWaitMs = 250 + 500 + 1000 + kLastWaitMs;

// Starts waiting for the receipt of a datagram just sent to address:port; copies it for
// resends. Without mayResend the clip is not sent again and waits kReceiptWaitMs: a
// friend that never confirmed may run an older version, which would paste every copy.
// False when all places are taken or memory is short.
bool StartReceiptWait(ReceiptWaits* waits, const uint8_t id[kRequestIdSize], int32_t friendIndex,
                      uint32_t address, uint16_t port, const uint8_t* datagram, size_t size, bool mayResend,
                      uint64_t nowMs);

enum WaitStep {
  kWaitNothingDue,
  kWaitResend,  // send datagram again to the friend
  kWaitGiveUp,  // no receipt came: the clip is not confirmed (its bytes are gone)
};
struct DueWait {
  WaitStep step;
  int32_t friendIndex;
  const uint8_t* datagram;  // with kWaitResend, valid until the next call
  size_t size;
};
// The next step due at nowMs; call until kWaitNothingDue.
DueWait NextDueWait(ReceiptWaits* waits, uint64_t nowMs);
// Milliseconds from nowMs to the next step (0 when one is due); false when nothing waits.
bool NextDueIn(const ReceiptWaits* waits, uint64_t nowMs, uint32_t* ms);

struct Confirmation {
  int32_t friendIndex;  // -1: the receipt answers no waiting clip of that friend
  uint64_t elapsedMs;   // from the first send
};
// A receipt with id read from address:port: the clip waiting for it is confirmed and its
// wait ends. Anything else (no such id, another source, a second receipt) changes nothing.
Confirmation TakeReceipt(ReceiptWaits* waits, const uint8_t id[kRequestIdSize], uint32_t address,
                         uint16_t port, uint64_t nowMs);
// Ends every wait without a word (the program ends, or the friends are read again).
void ReleaseReceiptWaits(ReceiptWaits* waits);

// What the user learns about one friend's clips in this run.
struct ReceiptHistory {
  bool confirmedOnce;  // a receipt came from this friend in this run
  bool silenceTold;    // the friend never confirmed, and the user was told once
};
enum SilenceNotice {
  kSilenceQuiet,          // nothing to say
  kSilenceNoAnswer,       // confirmed before in this run, not this clip: it did not arrive
  kSilenceNeverAnswered,  // never confirmed: an older version or unreachable, said once
};
void NoteConfirmed(ReceiptHistory* reach);
SilenceNotice NoteUnconfirmed(ReceiptHistory* reach);
