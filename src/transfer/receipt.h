// Receipts, the receiving side: the request record a sender puts in a clip, the receipt
// datagram that answers it, the memory of requests taken (so that a resent clip is
// answered again and never queued twice) and what a receiver may answer at all.
//
//   request record = 0x05, length 8, a random id (before the sealing record, if any)
//   receipt        = 00 "TSR1" id (8 bytes) [tag (32 bytes): HMAC-SHA256 of the 13 bytes
//                    before it under the shared key, with a key]
//
// A receipt goes back to the source address and port of the request: the sender's send
// socket, never a receiving port. It starts with a NUL, so that whatever read it as a
// clip would see an empty text, and a receiver drops it before anything else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mac.h"
#include "base/wire_text.h"
#include "transfer/auth_record.h"

const size_t kRequestIdSize = 8;
const size_t kRequestRecordSize = kRecordHeaderSize + kRequestIdSize;  // 13
extern const uint8_t kReceiptMagic[5];                                 // 00 54 53 52 31
const size_t kReceiptSize = sizeof kReceiptMagic + kRequestIdSize;     // 13
const size_t kKeyedReceiptSize = kReceiptSize + kMacSize;              // 45

// Writes the request record for id at out; returns the bytes written.
size_t PutRequestRecord(uint8_t* out, const uint8_t id[kRequestIdSize]);
// The id of the first request record of a datagram whose extension is well formed; false
// when it has none (or one that is not 8 bytes long).
bool FindRequestId(const uint8_t* datagram, size_t size, uint8_t id[kRequestIdSize]);

// Plans text, whose tail records end with the request record, with the request when it
// costs nothing else: when the datagram would not fit with it, or the UTF-8 record would
// have to go for it, the request is left out (*asked false) and the clip goes as it would
// without receipts.
ClipLayout PlanAskingReceipt(OutgoingText* text, size_t capacity, bool* asked);

// Writes the receipt for id at out (kKeyedReceiptSize bytes of room), tagged under key
// when mac is given. Returns its size, 0 when the MAC fails.
size_t BuildReceipt(uint8_t* out, const uint8_t id[kRequestIdSize], MacFunction mac, const uint8_t* key,
                    size_t keySize);
// Whether bytes are a receipt of the form the key calls for (tagged with mac, untagged
// without), the tag compared in constant time; its id into id.
bool ReadReceipt(const uint8_t* bytes, size_t size, MacFunction mac, const uint8_t* key, size_t keySize,
                 uint8_t id[kRequestIdSize]);
// Whether a datagram begins as a receipt does: never a clip, whoever sent it.
bool LooksLikeReceipt(const uint8_t* bytes, size_t size);

// The requests a receiver took, by id and source, for as long as a resend or a replay
// within the clock window can come. Bounded: when full, the oldest entry goes (a resend
// comes within seconds; with a key the nonce memory still refuses a late replay).
const size_t kTakenRequestCapacity = 1024;
const uint64_t kTakenRequestMs = kAuthWindowMs;
struct TakenRequest {
  uint8_t id[kRequestIdSize];
  uint32_t address;  // the request's source, host byte order
  uint16_t port;
  bool used;
  uint64_t takenMs;  // the receiver's clock
};
struct TakenRequests {
  TakenRequest entries[kTakenRequestCapacity];
};
void RememberRequest(TakenRequests* taken, const uint8_t id[kRequestIdSize], uint32_t address, uint16_t port,
                     uint64_t nowMs);
bool KnownRequest(const TakenRequests* taken, const uint8_t id[kRequestIdSize], uint32_t address,
                  uint16_t port, uint64_t nowMs);

// What the receiver does with a datagram, given the verdict of its intake.
enum RequestAction {
  kRequestRefuse,          // refused as the verdict says; no answer
  kRequestQueue,           // no request: queued as always
  kRequestQueueAndAnswer,  // queued, remembered, answered (only once it is queued)
  kRequestAnswerAgain,     // a request taken before from this source: answered, not queued
};
// verdict is AdmitDatagram's; a replayed keyed datagram (its tag held) whose request was
// taken from the same source is a resend. hasId and id: the datagram's request.
RequestAction DecideRequest(const TakenRequests* taken, AuthVerdict verdict, bool hasId,
                            const uint8_t id[kRequestIdSize], uint32_t address, uint16_t port,
                            uint64_t nowMs);

// Receipts the receiver sends at most: a burst, refilled at a steady rate.
const uint32_t kReceiptBurst = 32;
const uint32_t kReceiptsPerSecond = 16;
struct ReceiptBudget {
  uint32_t tokens;  // starts full once FillReceiptBudget ran
  uint64_t refilledMs;
};
void FillReceiptBudget(ReceiptBudget* budget, uint64_t nowMs);
// Spends one receipt when the budget allows; false when none is left now.
bool SpendReceipt(ReceiptBudget* budget, uint64_t nowMs);

// Whether a receipt may go to address:port (host byte order): never to the receiving port
// (an older receiver there would read it as a clip), to port 0, to address 0, nor to a
// broadcast or multicast address.
bool ReceiptDestinationAllowed(uint32_t address, uint16_t port, uint16_t receivePort);
