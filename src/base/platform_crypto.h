// The platform's cryptography: HMAC-SHA256, PBKDF2 over it, AES-256-GCM and random
// bytes, and the shared key that the ini's passphrase becomes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mac.h"

const size_t kSharedKeySize = 32;
// The fixed salt and the rounds that turn a passphrase into the shared key. Every
// computer must use the same ones: changing either changes every key.
extern const uint8_t kSharedKeySalt[];
extern const size_t kSharedKeySaltSize;
const uint32_t kSharedKeyIterations = 200000;

// Opens the platform's algorithms; false when they cannot be had, and then every call
// below fails. Called before the receiver thread starts; StopPlatformCrypto at exit.
bool StartPlatformCrypto();
void StopPlatformCrypto();

// HMAC-SHA256 as a MacFunction; callable from any thread.
bool PlatformHmacSha256(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                        uint8_t tag[kMacSize]);
// PBKDF2-HMAC-SHA256: the platform's own where it has one, otherwise DerivePbkdf2 over
// PlatformHmacSha256 (same result, slower).
bool PlatformPbkdf2(const uint8_t* password, size_t passwordSize, const uint8_t* salt, size_t saltSize,
                    uint32_t iterations, uint8_t* out, size_t outSize);
// The shared key of a passphrase: PlatformPbkdf2 with the fixed salt and rounds.
bool DeriveSharedKey(const uint8_t* passphrase, size_t size, uint8_t key[kSharedKeySize]);
// AES-256-GCM as an AeadSealFunction and an AeadOpenFunction; callable from any thread.
// Both fail when the platform lacks it (PlatformHasAesGcm false).
bool PlatformAesGcmSeal(const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
                        const uint8_t* aad, size_t aadSize, const uint8_t* plain, size_t size, uint8_t* out,
                        uint8_t tag[kAeadTagSize]);
bool PlatformAesGcmOpen(const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
                        const uint8_t* aad, size_t aadSize, const uint8_t* cipher, size_t size,
                        const uint8_t tag[kAeadTagSize], uint8_t* out);
// Whether StartPlatformCrypto found AES in GCM mode: a system may lack it while it has
// HMAC-SHA256, and then no clip may be encrypted.
bool PlatformHasAesGcm();
// Fills bytes from the platform's cryptographic random number generator.
bool PlatformRandom(uint8_t* bytes, size_t size);

// The wall clock as the authentication record carries it: milliseconds since 1970 UTC.
uint64_t WallClockMs();

// Tests clear them to take the way of a platform without PBKDF2 of its own, or without
// AES-GCM (read by StartPlatformCrypto).
extern bool PlatformPbkdf2Allowed;
extern bool PlatformAesGcmAllowed;
