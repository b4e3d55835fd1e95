// Fuzzes the receiver's check of shared-key datagrams: the input is a receiver's clock (8
// bytes) and a datagram as it could arrive from anyone. It is verified as it stands, then
// sealed the way a sender seals it, verified again (taken once, refused as a replay after),
// and verified with one bit flipped (refused). A stand-in MAC replaces the platform's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "transfer/auth_record.h"

namespace {

bool StandInMac(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                uint8_t tag[kMacSize]) {
  uint64_t state = 14695981039346656037ull;
  for (size_t i = 0; i < keySize; ++i) state = (state ^ key[i]) * 1099511628211ull;
  for (size_t i = 0; i < size; ++i) state = (state ^ bytes[i]) * 1099511628211ull;
  for (size_t i = 0; i < kMacSize; ++i) {
    state = (state ^ i) * 1099511628211ull;
    tag[i] = static_cast<uint8_t>(state >> 56);
  }
  return true;
}

const uint8_t kKey[kMacSize] = {1, 2, 3};
ReplayCache Cache;
uint8_t Buffer[kLargestDatagram];

AuthVerdict Verify(const uint8_t* datagram, size_t size, uint64_t now, size_t* content) {
  *content = 0;
  AuthVerdict verdict = VerifyDatagram(datagram, size, StandInMac, kKey, sizeof kKey, now, &Cache, content);
  // What is taken is a shorter datagram of the old kind or with an extension: it ends
  // with the text's NUL or within the extension.
  if (verdict == kAuthAccepted && (*content == 0 || *content + kAuthRecordSize > size)) abort();
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size - 8 > kLargestDatagram) return -1;
  uint64_t now = 0;
  std::memcpy(&now, data, 8);
  data += 8;
  size -= 8;
  std::memset(&Cache, 0, sizeof Cache);
  size_t content = 0;
  Verify(data, size, now, &content);

  std::memcpy(Buffer, data, size);
  const uint8_t nonce[kAuthNonceSize] = {9, 8, 7, 6, 5, 4, 3, 2};
  AuthSeal seal = {StandInMac, kKey, sizeof kKey, now, nonce, 0};
  size_t sealed = SealDatagram(Buffer, size, sizeof Buffer, seal);
  if (sealed == 0) {
    if (size + 1 + kExtensionMagicSize + kAuthRecordSize <= sizeof Buffer) abort();  // had room
    return 0;
  }
  std::memset(&Cache, 0, sizeof Cache);
  if (Verify(Buffer, sealed, now, &content) != kAuthAccepted) abort();
  if (Verify(Buffer, sealed, now, &content) != kAuthReplayed) abort();
  size_t bit = (size ? data[0] * 257u + data[size - 1] : 0) % (sealed * 8);
  Buffer[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  std::memset(&Cache, 0, sizeof Cache);
  if (Verify(Buffer, sealed, now, &content) == kAuthAccepted) abort();
  return 0;
}
