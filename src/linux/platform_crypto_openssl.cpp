// The platform cryptography of the portable core, from OpenSSL's libcrypto: HMAC-SHA256,
// PBKDF2-HMAC-SHA256, AES-256-GCM through EVP and random bytes. Like the Windows layer,
// every call fails until StartPlatformCrypto has run.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>

#include "base/platform_crypto.h"

bool PlatformPbkdf2Allowed = true;
bool PlatformAesGcmAllowed = true;

namespace {

std::atomic<bool> Started{false};
std::atomic<bool> HasAesGcm{false};

// OpenSSL counts in int: larger sizes are refused rather than cut.
bool FitsInt(size_t size) {
  return size <= static_cast<size_t>(INT_MAX);
}

// One AES-256-GCM operation over a context of its own, so that the sender and the
// receiver may run at once. encrypt: plain in, cipher out and the tag written; otherwise
// cipher in, plain out and the tag checked.
bool AesGcm(bool encrypt, const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
            const uint8_t* in, size_t size, uint8_t* out, uint8_t* tag) {
  if (!Started || !HasAesGcm || !FitsInt(aadSize) || !FitsInt(size)) return false;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (!context) return false;
  int length = 0;
  bool ok = EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kAeadNonceSize), nullptr) == 1 &&
            EVP_CipherInit_ex(context, nullptr, nullptr, key, nonce, -1) == 1 &&
            (aadSize == 0 || EVP_CipherUpdate(context, nullptr, &length, aad, static_cast<int>(aadSize)) == 1) &&
            (size == 0 || EVP_CipherUpdate(context, out, &length, in, static_cast<int>(size)) == 1);
  if (ok && !encrypt)
    ok = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAeadTagSize), tag) == 1;
  // Decrypting, the final step is where the tag is compared.
  ok = ok && EVP_CipherFinal_ex(context, out + size, &length) == 1;
  if (ok && encrypt)
    ok = EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAeadTagSize), tag) == 1;
  EVP_CIPHER_CTX_free(context);
  // A text that failed its tag is never handed on, not even in part.
  if (!ok && size) OPENSSL_cleanse(out, size);
  return ok;
}

}  // namespace

bool StartPlatformCrypto() {
  HasAesGcm = PlatformAesGcmAllowed && EVP_aes_256_gcm() != nullptr;
  Started = true;
  return true;
}

void StopPlatformCrypto() {
  Started = false;
  HasAesGcm = false;
}

bool PlatformHmacSha256(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                        uint8_t tag[kMacSize]) {
  unsigned int length = 0;
  if (!Started || !FitsInt(keySize) ||
      !HMAC(EVP_sha256(), key, static_cast<int>(keySize), bytes, size, tag, &length) || length != kMacSize) {
    std::memset(tag, 0, kMacSize);
    return false;
  }
  return true;
}

bool PlatformPbkdf2(const uint8_t* password, size_t passwordSize, const uint8_t* salt, size_t saltSize,
                    uint32_t iterations, uint8_t* out, size_t outSize) {
  if (!PlatformPbkdf2Allowed)
    return DerivePbkdf2(PlatformHmacSha256, password, passwordSize, salt, saltSize, iterations, out, outSize);
  if (!Started || iterations == 0 || iterations > INT_MAX || !FitsInt(passwordSize) || !FitsInt(saltSize) ||
      !FitsInt(outSize) ||
      PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password), static_cast<int>(passwordSize), salt,
                        static_cast<int>(saltSize), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(outSize), out) != 1) {
    OPENSSL_cleanse(out, outSize);
    return false;
  }
  return true;
}

bool PlatformAesGcmSeal(const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
                        const uint8_t* aad, size_t aadSize, const uint8_t* plain, size_t size, uint8_t* out,
                        uint8_t tag[kAeadTagSize]) {
  return AesGcm(true, key, nonce, aad, aadSize, plain, size, out, tag);
}

bool PlatformAesGcmOpen(const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
                        const uint8_t* aad, size_t aadSize, const uint8_t* cipher, size_t size,
                        const uint8_t tag[kAeadTagSize], uint8_t* out) {
  return AesGcm(false, key, nonce, aad, aadSize, cipher, size, out, const_cast<uint8_t*>(tag));
}

bool PlatformHasAesGcm() {
  return HasAesGcm;
}

bool PlatformRandom(uint8_t* bytes, size_t size) {
  return Started && FitsInt(size) && RAND_bytes(bytes, static_cast<int>(size)) == 1;
}

uint64_t WallClockMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
