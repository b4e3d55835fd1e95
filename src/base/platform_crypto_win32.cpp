// The platform's cryptography through BCrypt. Everything used here exists from Windows
// Vista on, except BCryptDeriveKeyPBKDF2 (Windows 7), which is looked up at run time, and
// the GCM chaining mode (Vista SP1), whose absence StartPlatformCrypto reports.
#include "base/platform_crypto.h"

#include <windows.h>
#include <bcrypt.h>

bool PlatformPbkdf2Allowed = true;
bool PlatformAesGcmAllowed = true;

namespace {

typedef NTSTATUS(WINAPI* DeriveKeyPbkdf2Call)(BCRYPT_ALG_HANDLE prf, PUCHAR password, ULONG passwordSize,
                                              PUCHAR salt, ULONG saltSize, ULONGLONG iterations,
                                              PUCHAR derived, ULONG derivedSize, ULONG flags);

BCRYPT_ALG_HANDLE HmacAlgorithm = nullptr;
BCRYPT_ALG_HANDLE RandomAlgorithm = nullptr;
DeriveKeyPbkdf2Call DeriveKeyPbkdf2 = nullptr;
// Vista cannot allocate the hash object itself: one buffer, guarded by the lock, since the
// sender (main thread) and the receiver thread both compute MACs.
uint8_t* HashObject = nullptr;
ULONG HashObjectSize = 0;
// AES in GCM mode, or nullptr where the system lacks it, and the one key object buffer,
// under the same lock as the hash object.
BCRYPT_ALG_HANDLE AesAlgorithm = nullptr;
uint8_t* KeyObject = nullptr;
ULONG KeyObjectSize = 0;
CRITICAL_SECTION HmacLock;
bool Started = false;  // every handle above open and the lock made

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

// Opens AES with the GCM chaining mode and makes room for its key object; leaves
// AesAlgorithm nullptr when any step fails.
void OpenAesGcm() {
  ULONG written = 0;
  bool ok = PlatformAesGcmAllowed &&
            Succeeded(BCryptOpenAlgorithmProvider(&AesAlgorithm, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
            Succeeded(BCryptSetProperty(AesAlgorithm, BCRYPT_CHAINING_MODE,
                                        reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                        sizeof BCRYPT_CHAIN_MODE_GCM, 0)) &&
            Succeeded(BCryptGetProperty(AesAlgorithm, BCRYPT_OBJECT_LENGTH,
                                        reinterpret_cast<PUCHAR>(&KeyObjectSize), sizeof KeyObjectSize,
                                        &written, 0)) &&
            written == sizeof KeyObjectSize &&
            (KeyObject = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, KeyObjectSize))) != nullptr;
  if (ok) return;
  if (AesAlgorithm) BCryptCloseAlgorithmProvider(AesAlgorithm, 0);
  AesAlgorithm = nullptr;
}

// One GCM encryption or decryption under key; tag is written by one, checked by the other
// (a mismatch fails the call).
bool AesGcm(bool encrypt, const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
            const uint8_t* input, size_t size, uint8_t* out, uint8_t* tag) {
  if (!Started || !AesAlgorithm) return false;
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = const_cast<PUCHAR>(nonce);
  info.cbNonce = kAeadNonceSize;
  info.pbAuthData = aadSize ? const_cast<PUCHAR>(aad) : nullptr;
  info.cbAuthData = static_cast<ULONG>(aadSize);
  info.pbTag = tag;
  info.cbTag = kAeadTagSize;
  EnterCriticalSection(&HmacLock);
  BCRYPT_KEY_HANDLE handle = nullptr;
  ULONG written = 0;
  bool ok = Succeeded(BCryptGenerateSymmetricKey(AesAlgorithm, &handle, KeyObject, KeyObjectSize,
                                                 const_cast<PUCHAR>(key), kAeadKeySize, 0));
  if (ok) {
    // An empty text still has its tag checked; the buffers are given all the same.
    uint8_t none = 0;
    PUCHAR in = size ? const_cast<PUCHAR>(input) : &none;
    PUCHAR to = size ? out : &none;
    ULONG count = static_cast<ULONG>(size);
    ok = Succeeded(encrypt ? BCryptEncrypt(handle, in, count, &info, nullptr, 0, to, count, &written, 0)
                           : BCryptDecrypt(handle, in, count, &info, nullptr, 0, to, count, &written, 0)) &&
         written == count;
  }
  if (handle) BCryptDestroyKey(handle);
  SecureZeroMemory(KeyObject, KeyObjectSize);  // it held the expanded key
  LeaveCriticalSection(&HmacLock);
  return ok;
}

}  // namespace

bool StartPlatformCrypto() {
  if (Started) return true;
  ULONG written = 0;
  bool ok = Succeeded(BCryptOpenAlgorithmProvider(&HmacAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG)) &&
            Succeeded(BCryptGetProperty(HmacAlgorithm, BCRYPT_OBJECT_LENGTH,
                                        reinterpret_cast<PUCHAR>(&HashObjectSize), sizeof HashObjectSize,
                                        &written, 0)) &&
            written == sizeof HashObjectSize &&
            (HashObject = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, HashObjectSize))) != nullptr &&
            Succeeded(BCryptOpenAlgorithmProvider(&RandomAlgorithm, BCRYPT_RNG_ALGORITHM, nullptr, 0));
  if (!ok) {
    StopPlatformCrypto();
    return false;
  }
  InitializeCriticalSection(&HmacLock);
  Started = true;
  OpenAesGcm();
  HMODULE bcrypt = GetModuleHandleW(L"bcrypt.dll");
  if (bcrypt)
    DeriveKeyPbkdf2 = reinterpret_cast<DeriveKeyPbkdf2Call>(
        reinterpret_cast<void (*)()>(GetProcAddress(bcrypt, "BCryptDeriveKeyPBKDF2")));
  return true;
}

void StopPlatformCrypto() {
  if (HmacAlgorithm) BCryptCloseAlgorithmProvider(HmacAlgorithm, 0);
  if (RandomAlgorithm) BCryptCloseAlgorithmProvider(RandomAlgorithm, 0);
  if (AesAlgorithm) BCryptCloseAlgorithmProvider(AesAlgorithm, 0);
  if (KeyObject) HeapFree(GetProcessHeap(), 0, KeyObject);
  AesAlgorithm = nullptr;
  KeyObject = nullptr;
  KeyObjectSize = 0;
  if (HashObject) HeapFree(GetProcessHeap(), 0, HashObject);
  if (Started) DeleteCriticalSection(&HmacLock);
  Started = false;
  HmacAlgorithm = nullptr;
  RandomAlgorithm = nullptr;
  HashObject = nullptr;
  HashObjectSize = 0;
  DeriveKeyPbkdf2 = nullptr;
}

bool PlatformHmacSha256(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                        uint8_t tag[kMacSize]) {
  if (!Started) return false;
  EnterCriticalSection(&HmacLock);
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = Succeeded(BCryptCreateHash(HmacAlgorithm, &hash, HashObject, HashObjectSize,
                                       const_cast<PUCHAR>(key), static_cast<ULONG>(keySize), 0)) &&
            Succeeded(BCryptHashData(hash, const_cast<PUCHAR>(bytes), static_cast<ULONG>(size), 0)) &&
            Succeeded(BCryptFinishHash(hash, tag, kMacSize, 0));
  if (hash) BCryptDestroyHash(hash);
  LeaveCriticalSection(&HmacLock);
  return ok;
}

bool PlatformPbkdf2(const uint8_t* password, size_t passwordSize, const uint8_t* salt, size_t saltSize,
                    uint32_t iterations, uint8_t* out, size_t outSize) {
  if (!Started) return false;
  if (!DeriveKeyPbkdf2 || !PlatformPbkdf2Allowed)
    return DerivePbkdf2(PlatformHmacSha256, password, passwordSize, salt, saltSize, iterations, out, outSize);
  EnterCriticalSection(&HmacLock);
  bool ok = Succeeded(DeriveKeyPbkdf2(
      HmacAlgorithm, const_cast<PUCHAR>(password), static_cast<ULONG>(passwordSize), const_cast<PUCHAR>(salt),
      static_cast<ULONG>(saltSize), iterations, out, static_cast<ULONG>(outSize), 0));
  LeaveCriticalSection(&HmacLock);
  return ok;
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
  return Started && AesAlgorithm != nullptr;
}

bool PlatformRandom(uint8_t* bytes, size_t size) {
  if (!Started) return false;
  return Succeeded(BCryptGenRandom(RandomAlgorithm, bytes, static_cast<ULONG>(size), 0));
}

uint64_t WallClockMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;  // 100 ns since 1601
  const uint64_t k1970 = 116444736000000000ull;
  return ticks > k1970 ? (ticks - k1970) / 10000 : 0;
}
