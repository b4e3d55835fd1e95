#include "transfer/receipt.h"

#include <cstring>

const uint8_t kReceiptMagic[5] = {0x00, 0x54, 0x53, 0x52, 0x31};

size_t PutRequestRecord(uint8_t* out, const uint8_t id[kRequestIdSize]) {
  out[0] = kRecordReceiptRequest;
  WriteLittleEndian(out + 1, kRequestIdSize, 4);
  std::memcpy(out + kRecordHeaderSize, id, kRequestIdSize);
  return kRequestRecordSize;
}

bool FindRequestId(const uint8_t* datagram, size_t size, uint8_t id[kRequestIdSize]) {
  IncomingText in = ReadClipDatagram(datagram, size);
  size_t at = FindRecord(datagram, in, kRecordReceiptRequest);
  if (at == 0 || ReadLittleEndian(datagram + at + 1, 4) != kRequestIdSize) return false;
  std::memcpy(id, datagram + at + kRecordHeaderSize, kRequestIdSize);
  return true;
}

ClipLayout PlanAskingReceipt(OutgoingText* text, size_t capacity, bool* asked) {
  ClipLayout layout = PlanClipDatagram(*text, capacity);
  OutgoingText bare = *text;
  bare.tailLength -= kRequestRecordSize;
  ClipLayout without = PlanClipDatagram(bare, capacity);
  *asked = layout.fits && layout.withRecords == without.withRecords;
  if (*asked) return layout;
  *text = bare;
  return without;
}

size_t BuildReceipt(uint8_t* out, const uint8_t id[kRequestIdSize], MacFunction mac, const uint8_t* key,
                    size_t keySize) {
  std::memcpy(out, kReceiptMagic, sizeof kReceiptMagic);
  std::memcpy(out + sizeof kReceiptMagic, id, kRequestIdSize);
  if (!mac) return kReceiptSize;
  return mac(key, keySize, out, kReceiptSize, out + kReceiptSize) ? kKeyedReceiptSize : 0;
}

bool ReadReceipt(const uint8_t* bytes, size_t size, MacFunction mac, const uint8_t* key, size_t keySize,
                 uint8_t id[kRequestIdSize]) {
  if (size != (mac ? kKeyedReceiptSize : kReceiptSize) || !LooksLikeReceipt(bytes, size)) return false;
  if (mac) {
    uint8_t expected[kMacSize];
    if (!mac(key, keySize, bytes, kReceiptSize, expected) ||
        !SameBytesConstantTime(expected, bytes + kReceiptSize, kMacSize))
      return false;
  }
  std::memcpy(id, bytes + sizeof kReceiptMagic, kRequestIdSize);
  return true;
}

bool LooksLikeReceipt(const uint8_t* bytes, size_t size) {
  return size >= sizeof kReceiptMagic && std::memcmp(bytes, kReceiptMagic, sizeof kReceiptMagic) == 0;
}

namespace {

bool Lapsed(const TakenRequest& entry, uint64_t nowMs) {
  return !entry.used || (nowMs > entry.takenMs && nowMs - entry.takenMs > kTakenRequestMs);
}

}  // namespace

void RememberRequest(TakenRequests* taken, const uint8_t id[kRequestIdSize], uint32_t address, uint16_t port,
                     uint64_t nowMs) {
  TakenRequest* slot = &taken->entries[0];
  for (TakenRequest& entry : taken->entries) {
    if (Lapsed(entry, nowMs)) {
      slot = &entry;
      break;
    }
    if (entry.takenMs < slot->takenMs) slot = &entry;
  }
  std::memcpy(slot->id, id, kRequestIdSize);
  slot->address = address;
  slot->port = port;
  slot->used = true;
  slot->takenMs = nowMs;
}

bool KnownRequest(const TakenRequests* taken, const uint8_t id[kRequestIdSize], uint32_t address,
                  uint16_t port, uint64_t nowMs) {
  for (const TakenRequest& entry : taken->entries)
    if (!Lapsed(entry, nowMs) && entry.address == address && entry.port == port &&
        std::memcmp(entry.id, id, kRequestIdSize) == 0)
      return true;
  return false;
}

RequestAction DecideRequest(const TakenRequests* taken, AuthVerdict verdict, bool hasId,
                            const uint8_t id[kRequestIdSize], uint32_t address, uint16_t port,
                            uint64_t nowMs) {
  bool known = hasId && KnownRequest(taken, id, address, port, nowMs);
  if (verdict == kAuthReplayed) return known ? kRequestAnswerAgain : kRequestRefuse;
  if (verdict != kAuthAccepted) return kRequestRefuse;
  if (!hasId) return kRequestQueue;
  return known ? kRequestAnswerAgain : kRequestQueueAndAnswer;
}

void FillReceiptBudget(ReceiptBudget* budget, uint64_t nowMs) {
  budget->tokens = kReceiptBurst;
  budget->refilledMs = nowMs;
}

bool SpendReceipt(ReceiptBudget* budget, uint64_t nowMs) {
  const uint64_t perToken = 1000 / kReceiptsPerSecond;
  if (nowMs > budget->refilledMs) {
    uint64_t earned = (nowMs - budget->refilledMs) / perToken;
    if (earned > 0) {
      uint64_t tokens = budget->tokens + earned;
      budget->tokens = tokens > kReceiptBurst ? kReceiptBurst : static_cast<uint32_t>(tokens);
      budget->refilledMs += earned * perToken;
    }
  } else {
    budget->refilledMs = nowMs;  // the clock went back: count from here
  }
  if (budget->tokens == 0) return false;
  --budget->tokens;
  return true;
}

bool ReceiptDestinationAllowed(uint32_t address, uint16_t port, uint16_t receivePort) {
  bool multicast = (address >> 28) == 0xE;
  return port != 0 && port != receivePort && address != 0 && address != 0xFFFFFFFFu && !multicast;
}
