// The platform cryptography of the portable core, from OpenSSL's libcrypto: HMAC-SHA256,
// PBKDF2-HMAC-SHA256 and random bytes.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

#include "base/platform_crypto.h"

const uint8_t kSharedKeySalt[] = {'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 't', 'h', ' ',
                                  's', 'h', 'a', 'r', 'e', 'd', ' ', 'k', 'e', 'y', ' ', '1'};
const size_t kSharedKeySaltSize = sizeof kSharedKeySalt;
bool PlatformPbkdf2Allowed = true;

bool StartPlatformCrypto() {
  return true;
}

void StopPlatformCrypto() {}

bool PlatformHmacSha256(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                        uint8_t tag[kMacSize]) {
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key, static_cast<int>(keySize), bytes, size, tag, &length) || length != kMacSize) {
    std::memset(tag, 0, kMacSize);
    return false;
  }
  return true;
}

bool PlatformPbkdf2(const uint8_t* password, size_t passwordSize, const uint8_t* salt, size_t saltSize,
                    uint32_t iterations, uint8_t* out, size_t outSize) {
  if (!PlatformPbkdf2Allowed)
    return DerivePbkdf2(PlatformHmacSha256, password, passwordSize, salt, saltSize, iterations, out, outSize);
  if (iterations == 0 ||
      PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), static_cast<int>(passwordSize), salt,
                        static_cast<int>(saltSize), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(outSize), out) != 1) {
    OPENSSL_cleanse(out, outSize);
    return false;
  }
  return true;
}

bool DeriveSharedKey(const uint8_t* passphrase, size_t size, uint8_t key[kSharedKeySize]) {
  return PlatformPbkdf2(passphrase, size, kSharedKeySalt, kSharedKeySaltSize, kSharedKeyIterations, key,
                        kSharedKeySize);
}

bool PlatformRandom(uint8_t* bytes, size_t size) {
  return RAND_bytes(bytes, static_cast<int>(size)) == 1;
}

uint64_t WallClockMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
