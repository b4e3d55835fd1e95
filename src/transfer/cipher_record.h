// The encrypted-text record of shared-key datagrams: the text travels only as AES-256-GCM
// ciphertext, behind a fixed ANSI notice that a receiver without the key pastes instead.
//
//   datagram = notice NUL "TSX1" [records...] 0x03 length value
//   value    = clock (8 bytes, little-endian ms since 1970 UTC) nonce (12 bytes)
//              ciphertext (the text in UTF-8) tag (16 bytes)
//   AAD      = every byte of the datagram before the ciphertext
//
// It is the last record, so that any record before it (the recipient, a receipt request)
// lies inside the additional data that the tag covers. No UTF-8 record travels beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mac.h"
#include "base/wire_text.h"
#include "transfer/auth_record.h"

// The ANSI part of every encrypted datagram.
extern const char kEncryptedNotice[];
extern const size_t kEncryptedNoticeLength;  // without a NUL
const size_t kCipherClockSize = 8;
// The record's value besides the ciphertext: clock, nonce and tag (36 bytes).
const size_t kCipherOverhead = kCipherClockSize + kAeadNonceSize + kAeadTagSize;

struct CipherSeal {
  AeadSealFunction seal;
  const uint8_t* key;  // kAeadKeySize bytes: the clip key, never the shared key itself
  uint64_t clockMs;
  const uint8_t* nonce;  // kAeadNonceSize random bytes, new for every datagram
  uint32_t recipient;    // the addressed IPv4 address (host byte order), 0 for no recipient record
};

// What the codec lays out for a text of utf8Length bytes: the notice and the record.
OutgoingText EncryptedOutgoing(size_t utf8Length);
// Fills the record that WriteClipDatagram laid out for EncryptedOutgoing(utf8Length): the
// clock, the nonce, the ciphertext of utf8 and the tag. False when encryption fails.
bool FillCipherRecord(uint8_t* datagram, const ClipLayout& layout, const uint8_t* utf8, size_t utf8Length,
                      const CipherSeal& seal);
// Lays out, writes and fills an encrypted datagram of the text in out, with the recipient
// record when the seal names one; its size, or 0
// when it would pass capacity or encryption fails.
size_t EncryptDatagram(uint8_t* out, size_t capacity, const uint8_t* utf8, size_t utf8Length,
                       const CipherSeal& seal);

// Whether the datagram's extension is well formed and its last record is an encrypted text.
bool IsEncryptedDatagram(const uint8_t* datagram, size_t size);

// Decides whether a receiver with the clip key takes an encrypted datagram, in this
// order: the layout (the record last and whole, no UTF-8 record), the tag, the text
// (valid UTF-8 without a NUL), the clock, the nonce; an accepted nonce is remembered. On
// acceptance out (kLargestDatagram bytes, apart from the datagram) holds *contentSize
// bytes: the datagram that a sender without a key would have sent for the text (its
// ASCII text and NUL, or an empty ANSI part and the UTF-8 record).
AuthVerdict OpenDatagram(const uint8_t* datagram, size_t size, AeadOpenFunction open, const uint8_t* key,
                         uint64_t nowMs, ReplayCache* cache, uint8_t* out, size_t* contentSize);
