#include "transfer/auth_record.h"

#include <cstring>

#include "transfer/cipher_record.h"
#include "transfer/recipient_record.h"

namespace {

const size_t kClockOffset = kRecordHeaderSize;  // within the record
const size_t kNonceOffset = kClockOffset + 8;
const size_t kTagOffset = kNonceOffset + kAuthNonceSize;

bool InWindow(uint64_t clockMs, uint64_t nowMs) {
  uint64_t distance = clockMs > nowMs ? clockMs - nowMs : nowMs - clockMs;
  return distance <= kAuthWindowMs;
}

// An entry lapses once its datagram's clock is more than the window behind ours: such a
// datagram would be refused as stale anyway.
bool StillRemembered(const SeenNonce& entry, uint64_t nowMs) {
  return entry.used && !(nowMs > entry.clockMs && nowMs - entry.clockMs > kAuthWindowMs);
}

}  // namespace

AuthVerdict CheckFreshness(ReplayCache* cache, uint8_t recordType, const uint8_t* nonce, size_t nonceSize,
                           uint64_t clockMs, uint64_t nowMs) {
  if (!InWindow(clockMs, nowMs) || clockMs < cache->startedMs) return kAuthStale;
  uint8_t identity[kLargestNonce] = {};
  std::memcpy(identity, nonce, nonceSize < kLargestNonce ? nonceSize : kLargestNonce);
  SeenNonce* vacant = nullptr;
  for (SeenNonce& entry : cache->entries) {
    if (!StillRemembered(entry, nowMs)) {
      if (!vacant) vacant = &entry;
    } else if (entry.recordType == recordType && std::memcmp(entry.nonce, identity, kLargestNonce) == 0) {
      return kAuthReplayed;
    }
  }
  if (!vacant) return kAuthCacheFull;
  std::memcpy(vacant->nonce, identity, kLargestNonce);
  vacant->recordType = recordType;
  vacant->clockMs = clockMs;
  vacant->used = true;
  return kAuthAccepted;
}

size_t SealDatagram(uint8_t* datagram, size_t size, size_t capacity, const AuthSeal& seal) {
  OutgoingText text = ResendableText(datagram, size, ReadClipDatagram(datagram, size));
  uint8_t recipient[kRecipientRecordSize];
  if (seal.recipient) {
    text.tail = recipient;
    text.tailLength = PutRecipientRecord(recipient, seal.recipient);
  }
  text.sealType = kAuthRecordType;
  text.sealValueSize = kAuthValueSize;
  ClipLayout layout = PlanClipDatagram(text, capacity);
  if (!layout.fits) return 0;
  WriteClipDatagram(datagram, text, layout);
  return FillAuthRecord(datagram, layout, seal) ? layout.size : 0;
}

bool FillAuthRecord(uint8_t* datagram, const ClipLayout& layout, const AuthSeal& seal) {
  uint8_t* record = datagram + layout.sealAt;
  WriteLittleEndian(record + kClockOffset, seal.clockMs, 8);
  std::memcpy(record + kNonceOffset, seal.nonce, kAuthNonceSize);
  size_t signedSize = layout.sealAt + kTagOffset;
  return seal.mac(seal.key, seal.keySize, datagram, signedSize, datagram + signedSize);
}

AuthVerdict VerifyDatagram(const uint8_t* datagram, size_t size, MacFunction mac, const uint8_t* key,
                           size_t keySize, uint64_t nowMs, ReplayCache* cache, size_t* contentSize) {
  IncomingText in = ReadClipDatagram(datagram, size);
  if (!in.hasExtension || in.lastRecordAt == 0 || in.lastRecordType != kAuthRecordType ||
      in.lastRecordLength != kAuthValueSize)
    return kAuthMalformed;
  size_t last = in.lastRecordAt;
  const uint8_t* record = datagram + last;
  uint8_t expected[kMacSize];
  if (!mac(key, keySize, datagram, last + kTagOffset, expected)) return kAuthBadTag;
  if (!SameBytesConstantTime(expected, record + kTagOffset, kMacSize)) return kAuthBadTag;
  AuthVerdict verdict = CheckFreshness(cache, kAuthRecordType, record + kNonceOffset, kAuthNonceSize,
                                       ReadLittleEndian(record + kClockOffset, 8), nowMs);
  if (verdict != kAuthAccepted) return verdict;
  *contentSize = last == in.recordsAt ? in.ansiLength + 1 : last;
  return kAuthAccepted;
}

bool SameBytesConstantTime(const uint8_t* a, const uint8_t* b, size_t size) {
  // Every byte is compared whatever came before; volatile keeps the compiler from
  // turning the loop into an early exit.
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < size; ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

AuthVerdict AdmitDatagram(const IntakeRules& rules, uint8_t* datagram, size_t* size, int32_t sender,
                          uint32_t arrival, uint64_t nowMs, ReplayCache* cache) {
  if (rules.friendsOnly && sender < 0) return kAuthNotFriend;
  if (!rules.keyed) return kAuthAccepted;
  if (!rules.key) return kAuthNoKey;
  size_t content = 0;
  AuthVerdict verdict = kAuthMalformed;
  bool encrypted = IsEncryptedDatagram(datagram, *size);
  if (encrypted) {
    if (!rules.open) return kAuthNoKey;
    verdict = OpenDatagram(datagram, *size, rules.open, rules.clipKey, nowMs, cache, rules.scratch, &content);
  } else {
    verdict = VerifyDatagram(datagram, *size, rules.mac, rules.key, rules.keySize, nowMs, cache, &content);
  }
  if (verdict != kAuthAccepted) return verdict;
  // Checked once the tag has vouched for the record. Encrypted datagrams came with the
  // recipient record from the start; a clear one without it is an older sender's.
  RecipientCheck recipient = CheckRecipient(datagram, ReadClipDatagram(datagram, *size), arrival);
  if (recipient == kRecipientOther || (encrypted && recipient == kRecipientAbsent)) return kAuthMisaddressed;
  if (encrypted) std::memcpy(datagram, rules.scratch, content);
  *size = content;
  return kAuthAccepted;
}

RefusalReason RefusalReasonFor(AuthVerdict verdict) {
  switch (verdict) {
    case kAuthNotFriend:
      return kRefusedStranger;
    case kAuthBadTag:
      return kRefusedWrongKey;
    case kAuthStale:
      return kRefusedClock;
    case kAuthReplayed:
    case kAuthMisaddressed:  // recorded on its way to another computer and sent here
      return kRefusedReplay;
    case kAuthCacheFull:
      // More sealed clips within the window than can be told apart from replays: an
      // overflow, as of the queue.
      return kRefusedQueueFull;
    case kAuthNoKey:
      return kRefusedKeyUnusable;
    default:
      return kRefusedNoTag;
  }
}
