// The shared key of a passphrase, the same on every platform: the platform's PBKDF2 with
// the one fixed salt and round count.
#include "base/platform_crypto.h"

const uint8_t kSharedKeySalt[] = {'T', 'e', 's', 's', 'a', 'l', 'o', 'r', 'a', 'n', 't', 'h', ' ',
                                  's', 'h', 'a', 'r', 'e', 'd', ' ', 'k', 'e', 'y', ' ', '1'};
const size_t kSharedKeySaltSize = sizeof kSharedKeySalt;

bool DeriveSharedKey(const uint8_t* passphrase, size_t size, uint8_t key[kSharedKeySize]) {
  return PlatformPbkdf2(passphrase, size, kSharedKeySalt, kSharedKeySaltSize, kSharedKeyIterations, key,
                        kSharedKeySize);
}
