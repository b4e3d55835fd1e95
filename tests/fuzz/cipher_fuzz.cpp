// Fuzzes a keyed receiver's reading of encrypted datagrams: the input is a receiver's
// clock (8 bytes) and a datagram as it could arrive from anyone. It is opened as it
// stands (what is taken must be a well-formed datagram of the old kind or with a UTF-8
// record), then its bytes after the clock are encrypted as a text the way a sender does,
// opened again (taken once, refused as a replay after), and opened with one bit flipped
// (refused). A stand-in cipher replaces the platform's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/utf_text.h"
#include "transfer/cipher_record.h"

namespace {

uint64_t Mix(uint64_t state, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) state = (state ^ bytes[i]) * 1099511628211ull;
  return state;
}

void Tag(const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize, const uint8_t* cipher,
         size_t size, uint8_t* tag) {
  uint64_t state =
      Mix(Mix(Mix(Mix(14695981039346656037ull, key, kAeadKeySize), nonce, kAeadNonceSize), aad, aadSize),
          cipher, size);
  for (size_t i = 0; i < kAeadTagSize; ++i)
    tag[i] = static_cast<uint8_t>((state = (state ^ i) * 1099511628211ull) >> 56);
}

bool Seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize, const uint8_t* plain,
          size_t size, uint8_t* out, uint8_t* tag) {
  for (size_t i = 0; i < size; ++i) out[i] = plain[i] ^ key[i % kAeadKeySize];
  Tag(key, nonce, aad, aadSize, out, size, tag);
  return true;
}

bool Open(const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize, const uint8_t* cipher,
          size_t size, const uint8_t* tag, uint8_t* out) {
  uint8_t expected[kAeadTagSize];
  Tag(key, nonce, aad, aadSize, cipher, size, expected);
  if (std::memcmp(expected, tag, kAeadTagSize) != 0) return false;
  for (size_t i = 0; i < size; ++i) out[i] = cipher[i] ^ key[i % kAeadKeySize];
  return true;
}

const uint8_t kKey[kAeadKeySize] = {7, 1, 9};
ReplayCache Cache;
uint8_t Opened[kLargestDatagram];
uint8_t Buffer[kLargestDatagram];

AuthVerdict Take(const uint8_t* datagram, size_t size, uint64_t now) {
  size_t content = 0;
  AuthVerdict verdict = OpenDatagram(datagram, size, Open, kKey, now, &Cache, Opened, &content);
  if (verdict != kAuthAccepted) return verdict;
  IncomingText in = ReadClipDatagram(Opened, content);
  if (content > kLargestDatagram || !in.hasNul) abort();
  if (in.utf8 ? in.ansiLength != 0 : in.ansiLength + 1 != content) abort();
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
  Take(data, size, now);

  const uint8_t nonce[kAeadNonceSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  CipherSeal seal = {Seal, kKey, now, nonce, 0};
  size_t sealed = EncryptDatagram(Buffer, sizeof Buffer, data, size, seal);
  if (sealed == 0) {
    if (size + kEncryptedNoticeLength + 10 + kCipherOverhead <= sizeof Buffer) abort();  // had room
    return 0;
  }
  std::memset(&Cache, 0, sizeof Cache);
  bool text = IsValidUtf8(data, size) && !std::memchr(data, 0, size);
  if ((Take(Buffer, sealed, now) == kAuthAccepted) != text) abort();  // only a text is taken
  if (text && Take(Buffer, sealed, now) != kAuthReplayed) abort();
  size_t bit = (size ? data[0] * 257u + data[size - 1] : 0) % (sealed * 8);
  Buffer[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  std::memset(&Cache, 0, sizeof Cache);
  if (Take(Buffer, sealed, now) == kAuthAccepted) abort();
  return 0;
}
