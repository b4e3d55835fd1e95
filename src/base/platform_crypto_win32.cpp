// The platform's cryptography through BCrypt. Everything used here exists from Windows
// Vista on, except BCryptDeriveKeyPBKDF2 (Windows 7), which is looked up at run time.
#include "base/platform_crypto.h"

#include <windows.h>
#include <bcrypt.h>

const uint8_t kSharedKeySalt[] = {'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 't', 'h', ' ',
                                  's', 'h', 'a', 'r', 'e', 'd', ' ', 'k', 'e', 'y', ' ', '1'};
const size_t kSharedKeySaltSize = sizeof kSharedKeySalt;
bool PlatformPbkdf2Allowed = true;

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
CRITICAL_SECTION HmacLock;
bool Started = false;  // every handle above open and the lock made

bool Succeeded(NTSTATUS status) {
  return status >= 0;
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
  HMODULE bcrypt = GetModuleHandleW(L"bcrypt.dll");
  if (bcrypt)
    DeriveKeyPbkdf2 = reinterpret_cast<DeriveKeyPbkdf2Call>(
        reinterpret_cast<void (*)()>(GetProcAddress(bcrypt, "BCryptDeriveKeyPBKDF2")));
  return true;
}

void StopPlatformCrypto() {
  if (HmacAlgorithm) BCryptCloseAlgorithmProvider(HmacAlgorithm, 0);
  if (RandomAlgorithm) BCryptCloseAlgorithmProvider(RandomAlgorithm, 0);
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

bool DeriveSharedKey(const uint8_t* passphrase, size_t size, uint8_t key[kSharedKeySize]) {
  return PlatformPbkdf2(passphrase, size, kSharedKeySalt, kSharedKeySaltSize, kSharedKeyIterations, key,
                        kSharedKeySize);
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
