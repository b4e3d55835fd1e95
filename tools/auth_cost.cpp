// Measures what a shared key costs: deriving the key from the passphrase at start-up
// (the platform's PBKDF2, and the loop used where the platform has none), and verifying
// one datagram of the largest size; encrypting and opening a 65,000-byte clip. Prints the median and the
// largest of N runs.
//
//   cmake/wine-run build/win32/tools/auth_cost.exe [N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/platform_crypto.h"
#include "transfer/auth_record.h"
#include "transfer/cipher_record.h"

namespace {

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%s: %u runs, median %.3f ms, largest %.3f ms\n", what, static_cast<unsigned>(samples.size()),
              samples[samples.size() / 2], samples.back());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs < 1 || !StartPlatformCrypto()) return 1;
  const uint8_t passphrase[] = "correct horse battery staple";
  uint8_t key[kSharedKeySize];

  for (bool platformOwn : {true, false}) {
    PlatformPbkdf2Allowed = platformOwn;
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
      LARGE_INTEGER start = Now();
      if (!DeriveSharedKey(passphrase, sizeof passphrase - 1, key)) return 1;
      samples.push_back(Milliseconds(start, Now()));
    }
    Report(platformOwn ? "key derivation, platform PBKDF2" : "key derivation, PBKDF2 loop over HMAC",
           samples);
  }

  // The largest datagram: ANSI text filling all but its NUL, the magic and the record.
  static uint8_t datagram[kLargestDatagram];
  size_t text = kLargestDatagram - 1 - kExtensionMagicSize - kAuthRecordSize;
  std::memset(datagram, 'x', text);
  datagram[text] = 0;
  static ReplayCache cache;
  std::vector<double> samples;
  uint64_t clock = 1700000000000ull;
  for (int i = 0; i < runs * 20; ++i) {
    uint8_t nonce[kAuthNonceSize] = {};
    std::memcpy(nonce, &i, sizeof i);  // a new nonce each time, so that none is a replay
    AuthSeal seal = {PlatformHmacSha256, key, kSharedKeySize, clock, nonce, 0};
    size_t sealed = SealDatagram(datagram, text + 1, kLargestDatagram, seal);
    if (sealed != kLargestDatagram) return 1;
    size_t content = 0;
    LARGE_INTEGER start = Now();
    AuthVerdict verdict =
        VerifyDatagram(datagram, sealed, PlatformHmacSha256, key, kSharedKeySize, clock, &cache, &content);
    samples.push_back(Milliseconds(start, Now()));
    if (verdict != kAuthAccepted) return 1;
  }
  Report("verifying one 65,507-byte datagram", samples);

  // A 65,000-byte clip encrypted (the sender's whole work after rendering the text) and
  // opened (the receiver's), each with a new nonce.
  static uint8_t text65000[65000];
  static uint8_t opened[kLargestDatagram];
  std::memset(text65000, 'x', sizeof text65000);
  uint8_t clipKey[kAeadKeySize];
  if (!DeriveClipKey(PlatformHmacSha256, key, kSharedKeySize, clipKey)) return 1;
  std::vector<double> sealing, opening;
  for (int i = 0; i < runs * 20; ++i) {
    uint8_t nonce[kAeadNonceSize] = {};
    std::memcpy(nonce, &i, sizeof i);
    CipherSeal seal = {PlatformAesGcmSeal, clipKey, clock, nonce, 0};
    LARGE_INTEGER start = Now();
    size_t sealed = EncryptDatagram(datagram, kLargestDatagram, text65000, sizeof text65000, seal);
    sealing.push_back(Milliseconds(start, Now()));
    size_t content = 0;
    start = Now();
    AuthVerdict verdict =
        OpenDatagram(datagram, sealed, PlatformAesGcmOpen, clipKey, clock, &cache, opened, &content);
    opening.push_back(Milliseconds(start, Now()));
    if (sealed == 0 || verdict != kAuthAccepted) return 1;
  }
  Report("encrypting a 65,000-byte clip", sealing);
  Report("opening it", opening);
  StopPlatformCrypto();
  return 0;
}
