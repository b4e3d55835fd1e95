// The authentication record of shared-key datagrams: how a sender seals a datagram and
// how a receiver with the key decides whether to take one.
//
// A sealed datagram is the ANSI text, its NUL, the extension's magic "TSX1", any other
// records, and last the authentication record: type 0x02, a 32-bit little-endian length
// of 48, then the sender's clock (milliseconds since 1970 UTC, 64-bit little-endian), a
// random 8-byte nonce and the MAC of every byte of the datagram before the MAC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/mac.h"
#include "base/refusal_reason.h"
#include "base/wire_text.h"

const uint8_t kAuthRecordType = kRecordAuthentication;
const size_t kAuthNonceSize = 8;
const size_t kAuthValueSize = 8 + kAuthNonceSize + kMacSize;        // 48
const size_t kAuthRecordSize = kRecordHeaderSize + kAuthValueSize;  // 53
// How far the sender's clock may be from the receiver's, either way.
const uint64_t kAuthWindowMs = 2 * 60 * 1000;

struct AuthSeal {
  MacFunction mac;
  const uint8_t* key;
  size_t keySize;
  uint64_t clockMs;
  const uint8_t* nonce;  // kAuthNonceSize bytes
  uint32_t recipient;    // the addressed IPv4 address (host byte order), 0 for no recipient record
};

// datagram holds size bytes: the ANSI text, its NUL and, when the text carries one, the
// extension. Bytes after the NUL that are no well-formed extension (what a clipboard
// block may hold beyond its text) are cut, a missing NUL is added, the magic is added
// when there is no extension, the recipient record goes when the seal names one, and the
// authentication record follows. An extension that
// leaves no room for the record is dropped: the ANSI text goes alone. Returns the sealed
// size, or 0 when it would pass capacity or the MAC fails (the bytes are then undefined).
size_t SealDatagram(uint8_t* datagram, size_t size, size_t capacity, const AuthSeal& seal);
// Fills the value of the authentication record that WriteClipDatagram laid out (its
// sealType kAuthRecordType, its sealValueSize kAuthValueSize); false when the MAC fails.
bool FillAuthRecord(uint8_t* datagram, const ClipLayout& layout, const AuthSeal& seal);

// The nonces of the datagrams taken within the window, so that a replayed one is known.
// Bounded: when every entry is still within the window, a new datagram is refused
// rather than an entry forgotten early (only datagrams with a valid MAC get this far).
const size_t kReplayCacheCapacity = 4096;
const size_t kLargestNonce = 12;
struct SeenNonce {
  uint8_t nonce[kLargestNonce];  // as it travels, zeros after a shorter one
  uint8_t recordType;            // the record that carried it: each kind has its own nonces
  bool used;
  uint64_t clockMs;  // the sender's clock; the entry lapses when it leaves the window
};
struct ReplayCache {
  SeenNonce entries[kReplayCacheCapacity];
  // The receiver's clock when it started: what it took before is forgotten, so a datagram
  // stamped earlier is refused as stale (0: no such bound).
  uint64_t startedMs;
};

// What a receiver decides about a datagram; every verdict but kAuthAccepted is a refusal,
// counted by its reason.
enum AuthVerdict {
  kAuthAccepted,
  kAuthMalformed,     // no extension, or its last record is no well-formed authentication or
                      // encrypted-text record: a sender without the key (or an old one)
  kAuthBadTag,        // the MAC or the encryption's tag does not match (or could not be
                      // computed): a wrong key, or a changed datagram
  kAuthStale,         // the clock is outside the window
  kAuthReplayed,      // the nonce was taken within the window
  kAuthCacheFull,     // too many datagrams within the window to remember another
  kAuthNotFriend,     // AcceptFrom=Friends and the address is no friend's
  kAuthNoKey,         // the receiver's key could not be had: it takes nothing
  kAuthMisaddressed,  // it names another recipient than the address it arrived on, or it is
                      // encrypted and names none: sent to another computer
};

// Whether a datagram whose tag matched is fresh: its clock within the window of nowMs and
// not before the cache's startedMs, and its nonce (of nonceSize bytes, carried by a record of recordType) not
// taken before. A fresh nonce is remembered.
AuthVerdict CheckFreshness(ReplayCache* cache, uint8_t recordType, const uint8_t* nonce, size_t nonceSize,
                           uint64_t clockMs, uint64_t nowMs);

// Decides whether a receiver with key takes the datagram, in this order: the layout, the
// MAC (compared in constant time), the clock, the nonce; an accepted nonce is remembered.
// On acceptance *contentSize is the size of the datagram without the authentication
// record (and without the magic when no other record remains): what a sender without a
// key would have sent.
AuthVerdict VerifyDatagram(const uint8_t* datagram, size_t size, MacFunction mac, const uint8_t* key,
                           size_t keySize, uint64_t nowMs, ReplayCache* cache, size_t* contentSize);

// Whether two byte strings of the same size are equal, in a time that does not depend
// on where they differ.
bool SameBytesConstantTime(const uint8_t* a, const uint8_t* b, size_t size);

// What a receiver takes, from the ini's AcceptFrom, SharedKey and the platform.
struct IntakeRules {
  bool friendsOnly;    // datagrams from addresses that are no friend's are refused
  bool keyed;          // only sealed datagrams (authenticated or encrypted) are taken
  MacFunction mac;     // with keyed
  const uint8_t* key;  // with keyed; nullptr when the key could not be had: all refused
  size_t keySize;
  AeadOpenFunction open;   // with keyed; nullptr when the platform cannot decrypt
  const uint8_t* clipKey;  // the encryption key (kAeadKeySize bytes), with open
  uint8_t* scratch;        // kLargestDatagram bytes to decrypt into, with open
};
// Whether the receiver takes a datagram of *size bytes from sender (a friend's index, -1
// for none) that arrived on the address arrival (host byte order) at nowMs. A keyed
// receiver takes a datagram only when VerifyDatagram or OpenDatagram accepts it and its
// recipient records name arrival (a clear one may name none: an older sender's), and
// then the datagram's first *size bytes are its content: what a sender without a key
// would have sent (an encrypted text decrypted in place).
AuthVerdict AdmitDatagram(const IntakeRules& rules, uint8_t* datagram, size_t* size, int32_t sender,
                          uint32_t arrival, uint64_t nowMs, ReplayCache* cache);
// The reason the tray names for a verdict other than kAuthAccepted.
RefusalReason RefusalReasonFor(AuthVerdict verdict);
