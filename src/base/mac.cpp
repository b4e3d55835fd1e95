#include "base/mac.h"

#include <cstring>

namespace {

void Clear(uint8_t* bytes, size_t size) {
  volatile uint8_t* p = bytes;  // not optimised away: the buffers held key material
  while (size--) *p++ = 0;
}

}  // namespace

bool DerivePbkdf2(MacFunction mac, const uint8_t* password, size_t passwordSize, const uint8_t* salt,
                  size_t saltSize, uint32_t iterations, uint8_t* out, size_t outSize) {
  uint8_t* const start = out;
  const size_t wanted = outSize;
  std::memset(out, 0, outSize);
  if (saltSize > kMaxPbkdf2Salt || iterations == 0) return false;
  uint8_t first[kMaxPbkdf2Salt + 4];  // the salt, then the block's number big-endian
  std::memcpy(first, salt, saltSize);
  uint8_t previous[kMacSize];
  uint8_t next[kMacSize];
  uint8_t block[kMacSize];
  bool ok = true;
  for (uint32_t number = 1; ok && outSize > 0; ++number) {
    first[saltSize] = static_cast<uint8_t>(number >> 24);
    first[saltSize + 1] = static_cast<uint8_t>(number >> 16);
    first[saltSize + 2] = static_cast<uint8_t>(number >> 8);
    first[saltSize + 3] = static_cast<uint8_t>(number);
    ok = mac(password, passwordSize, first, saltSize + 4, previous);
    std::memcpy(block, previous, kMacSize);
    for (uint32_t round = 1; ok && round < iterations; ++round) {
      ok = mac(password, passwordSize, previous, kMacSize, next);
      for (size_t i = 0; i < kMacSize; ++i) block[i] ^= next[i];
      std::memcpy(previous, next, kMacSize);
    }
    size_t part = outSize < kMacSize ? outSize : kMacSize;
    std::memcpy(out, block, part);
    out += part;
    outSize -= part;
  }
  Clear(previous, sizeof previous);
  Clear(next, sizeof next);
  Clear(block, sizeof block);
  if (!ok) Clear(start, wanted);
  return ok;
}

bool ExpandKeyBlock(MacFunction mac, const uint8_t* key, size_t keySize, const uint8_t* info, size_t infoSize,
                    uint8_t out[kMacSize]) {
  uint8_t message[kMaxPbkdf2Salt + 1];  // the info, then the block's number
  if (infoSize > kMaxPbkdf2Salt) return false;
  std::memcpy(message, info, infoSize);
  message[infoSize] = 1;
  return mac(key, keySize, message, infoSize + 1, out);
}

const uint8_t kClipKeyLabel[] = {'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 't', 'h', ' ', 'c', 'l',
                                 'i', 'p', ' ', 'e', 'n', 'c', 'r', 'y', 'p', 't', 'i', 'o', 'n', ' ', '1'};
const size_t kClipKeyLabelSize = sizeof kClipKeyLabel;

bool DeriveClipKey(MacFunction mac, const uint8_t* sharedKey, size_t sharedKeySize,
                   uint8_t out[kAeadKeySize]) {
  static_assert(kAeadKeySize == kMacSize, "one block of the expand step is the whole key");
  return ExpandKeyBlock(mac, sharedKey, sharedKeySize, kClipKeyLabel, kClipKeyLabelSize, out);
}
