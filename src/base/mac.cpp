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
