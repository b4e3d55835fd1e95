// The message authentication code that shared-key datagrams carry, as a function that
// portable code is given: the program passes the platform's HMAC-SHA256, tests their own.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t kMacSize = 32;  // HMAC-SHA256

// Writes the MAC of bytes under key into tag; false when it could not be computed.
typedef bool (*MacFunction)(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                            uint8_t tag[kMacSize]);

// PBKDF2 with mac as its pseudo-random function: derives outSize bytes from password and
// salt (at most kMaxPbkdf2Salt bytes) in iterations rounds. False when mac fails, the
// salt is too long or iterations is 0; out is then cleared.
const size_t kMaxPbkdf2Salt = 64;
bool DerivePbkdf2(MacFunction mac, const uint8_t* password, size_t passwordSize, const uint8_t* salt,
                  size_t saltSize, uint32_t iterations, uint8_t* out, size_t outSize);
