#include "transfer/auth_record.h"

#include <cstring>

namespace {

const size_t kClockOffset = kRecordHeaderSize;  // within the record
const size_t kNonceOffset = kClockOffset + 8;
const size_t kTagOffset = kNonceOffset + kAuthNonceSize;

uint64_t ReadLittleEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

void WriteLittleEndian(uint8_t* bytes, uint64_t value, size_t count) {
  for (size_t i = 0; i < count; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

bool StartsWithMagic(const uint8_t* bytes, size_t available) {
  return available >= kExtensionMagicSize && std::memcmp(bytes, kExtensionMagic, kExtensionMagicSize) == 0;
}

// Whether records from at fill the datagram exactly; *last is where the last one begins
// (left as it was when there is none).
bool RecordsFill(const uint8_t* datagram, size_t at, size_t size, size_t* last) {
  while (at < size) {
    if (size - at < kRecordHeaderSize) return false;
    uint64_t length = ReadLittleEndian(datagram + at + 1, 4);
    if (length > size - at - kRecordHeaderSize) return false;
    *last = at;
    at += kRecordHeaderSize + static_cast<size_t>(length);
  }
  return true;
}

// Where the datagram's extension (its magic) begins: just after the first NUL; 0 when
// there is no NUL.
size_t ExtensionStart(const uint8_t* datagram, size_t size) {
  const void* nul = size ? std::memchr(datagram, 0, size) : nullptr;
  return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - datagram) + 1 : 0;
}

// Whether a well-formed extension follows the NUL; *last is where its last record begins
// (0 when it has none).
bool WellFormedExtension(const uint8_t* datagram, size_t size, size_t extension, size_t* last) {
  *last = 0;
  return extension != 0 && StartsWithMagic(datagram + extension, size - extension) &&
         RecordsFill(datagram, extension + kExtensionMagicSize, size, last);
}

bool InWindow(uint64_t clockMs, uint64_t nowMs) {
  uint64_t distance = clockMs > nowMs ? clockMs - nowMs : nowMs - clockMs;
  return distance <= kAuthWindowMs;
}

// An entry lapses once its datagram's clock is more than the window behind ours: such a
// datagram would be refused as stale anyway.
bool StillRemembered(const SeenNonce& entry, uint64_t nowMs) {
  return entry.used && !(nowMs > entry.clockMs && nowMs - entry.clockMs > kAuthWindowMs);
}

AuthVerdict RememberNonce(ReplayCache* cache, uint64_t nonce, uint64_t clockMs, uint64_t nowMs) {
  SeenNonce* vacant = nullptr;
  for (SeenNonce& entry : cache->entries) {
    if (!StillRemembered(entry, nowMs)) {
      if (!vacant) vacant = &entry;
    } else if (entry.nonce == nonce) {
      return kAuthReplayed;
    }
  }
  if (!vacant) return kAuthCacheFull;
  vacant->nonce = nonce;
  vacant->clockMs = clockMs;
  vacant->used = true;
  return kAuthAccepted;
}

}  // namespace

size_t SealDatagram(uint8_t* datagram, size_t size, size_t capacity, const AuthSeal& seal) {
  size_t at = ExtensionStart(datagram, size);
  size_t last = 0;
  bool needsMagic = !WellFormedExtension(datagram, size, at, &last);
  if (!needsMagic) {
    at = size;
  } else if (at == 0) {
    if (size >= capacity) return 0;
    datagram[size] = 0;
    at = size + 1;
  }
  if (!needsMagic && (capacity < at || capacity - at < kAuthRecordSize)) {
    // Too long with its extension: the ANSI text goes alone, as a text too long for both
    // of its forms does.
    at = ExtensionStart(datagram, size);
    needsMagic = true;
  }
  size_t needed = (needsMagic ? kExtensionMagicSize : 0) + kAuthRecordSize;
  if (capacity < at || capacity - at < needed) return 0;
  if (needsMagic) {
    std::memcpy(datagram + at, kExtensionMagic, kExtensionMagicSize);
    at += kExtensionMagicSize;
  }
  uint8_t* record = datagram + at;
  record[0] = kAuthRecordType;
  WriteLittleEndian(record + 1, kAuthValueSize, 4);
  WriteLittleEndian(record + kClockOffset, seal.clockMs, 8);
  std::memcpy(record + kNonceOffset, seal.nonce, kAuthNonceSize);
  size_t signedSize = at + kTagOffset;
  if (!seal.mac(seal.key, seal.keySize, datagram, signedSize, datagram + signedSize)) return 0;
  return signedSize + kMacSize;
}

AuthVerdict VerifyDatagram(const uint8_t* datagram, size_t size, MacFunction mac, const uint8_t* key,
                           size_t keySize, uint64_t nowMs, ReplayCache* cache, size_t* contentSize) {
  size_t extension = ExtensionStart(datagram, size);
  size_t last = 0;
  if (!WellFormedExtension(datagram, size, extension, &last) || last == 0 ||
      datagram[last] != kAuthRecordType || ReadLittleEndian(datagram + last + 1, 4) != kAuthValueSize)
    return kAuthMalformed;
  const uint8_t* record = datagram + last;
  uint8_t expected[kMacSize];
  if (!mac(key, keySize, datagram, last + kTagOffset, expected)) return kAuthBadTag;
  if (!SameBytesConstantTime(expected, record + kTagOffset, kMacSize)) return kAuthBadTag;
  uint64_t clockMs = ReadLittleEndian(record + kClockOffset, 8);
  if (!InWindow(clockMs, nowMs)) return kAuthStale;
  AuthVerdict verdict = RememberNonce(cache, ReadLittleEndian(record + kNonceOffset, 8), clockMs, nowMs);
  if (verdict != kAuthAccepted) return verdict;
  *contentSize = last == extension + kExtensionMagicSize ? extension : last;
  return kAuthAccepted;
}

bool SameBytesConstantTime(const uint8_t* a, const uint8_t* b, size_t size) {
  // Every byte is compared whatever came before; volatile keeps the compiler from
  // turning the loop into an early exit.
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < size; ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

namespace {

// The reason the tip names for a verdict other than kAuthAccepted.
RefusalReason ReasonFor(AuthVerdict verdict) {
  switch (verdict) {
    case kAuthStale:
      return kRefusedClock;
    case kAuthReplayed:
      return kRefusedReplay;
    case kAuthCacheFull:
      // More sealed clips within the window than can be told apart from replays: an
      // overflow, as of the queue.
      return kRefusedQueueFull;
    default:
      return kRefusedNoTag;
  }
}

}  // namespace

bool AdmitDatagram(const IntakeRules& rules, const uint8_t* datagram, size_t* size, int32_t sender,
                   uint64_t nowMs, ReplayCache* cache, RefusalReason* reason) {
  if (rules.friendsOnly && sender < 0) {
    *reason = kRefusedStranger;
    return false;
  }
  if (!rules.keyed) return true;
  // Without the key nothing can be verified; the start-up balloon has named the problem.
  AuthVerdict verdict = kAuthBadTag;
  size_t content = 0;
  if (rules.key)
    verdict = VerifyDatagram(datagram, *size, rules.mac, rules.key, rules.keySize, nowMs, cache, &content);
  if (verdict != kAuthAccepted) {
    *reason = ReasonFor(verdict);
    return false;
  }
  *size = content;
  return true;
}
