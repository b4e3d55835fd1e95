// The cryptography that shared-key datagrams use, as functions that portable code is
// given: the program passes the platform's HMAC-SHA256 and AES-256-GCM, tests their own.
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

// HKDF-SHA256's expand step for one block (RFC 5869): the MAC under key of info followed
// by the byte 1. Makes a key of its own for each use of one secret. False when mac fails.
bool ExpandKeyBlock(MacFunction mac, const uint8_t* key, size_t keySize, const uint8_t* info, size_t infoSize,
                    uint8_t out[kMacSize]);

// Authenticated encryption (AES-256-GCM): a 32-byte key, a 12-byte nonce never used twice
// with one key, and a 16-byte tag over the additional data and the ciphertext.
const size_t kAeadKeySize = 32;
const size_t kAeadNonceSize = 12;
const size_t kAeadTagSize = 16;
// Encrypts size bytes of plain into out (as many bytes; the two do not overlap) and
// writes the tag that covers aad and the ciphertext. False when it could not.
typedef bool (*AeadSealFunction)(const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
                                 const uint8_t* aad, size_t aadSize, const uint8_t* plain, size_t size,
                                 uint8_t* out, uint8_t tag[kAeadTagSize]);
// Decrypts size bytes of cipher into out (the two do not overlap) when tag matches aad
// and the ciphertext; false otherwise (out then holds nothing to use).
typedef bool (*AeadOpenFunction)(const uint8_t key[kAeadKeySize], const uint8_t nonce[kAeadNonceSize],
                                 const uint8_t* aad, size_t aadSize, const uint8_t* cipher, size_t size,
                                 const uint8_t tag[kAeadTagSize], uint8_t* out);

// The key that encrypts clips, made from the shared key: ExpandKeyBlock with the label
// "Tessaloranth clip encryption 1" (30 ASCII bytes), so that it is never the key that
// makes authentication tags. False when mac fails.
extern const uint8_t kClipKeyLabel[];
extern const size_t kClipKeyLabelSize;
bool DeriveClipKey(MacFunction mac, const uint8_t* sharedKey, size_t sharedKeySize,
                   uint8_t out[kAeadKeySize]);
