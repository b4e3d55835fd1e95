// Encrypted datagrams with a stand-in cipher (the platform's AES-GCM is checked under
// Wine): the record's layout and additional data, what a receiver makes of it, and every
// way one is refused.
#include "transfer/cipher_record.h"

#include "transfer/recipient_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

uint64_t Mix(uint64_t state, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) state = (state ^ bytes[i]) * 1099511628211ull;
  return state;
}

// A stand-in for AES-GCM, for the layout only: a keystream from key and nonce, and a tag
// over key, nonce, additional data and ciphertext. Any change to any of them shows.
uint64_t StreamSeed(const uint8_t* key, const uint8_t* nonce) {
  return Mix(Mix(14695981039346656037ull, key, kAeadKeySize), nonce, kAeadNonceSize);
}

void StandInTag(const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
                const uint8_t* cipher, size_t size, uint8_t* tag) {
  uint64_t state = Mix(Mix(StreamSeed(key, nonce), aad, aadSize), cipher, size);
  for (size_t i = 0; i < kAeadTagSize; ++i) {
    state = (state ^ i) * 1099511628211ull;
    tag[i] = static_cast<uint8_t>(state >> 56);
  }
}

void Stream(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, size_t size, uint8_t* out) {
  uint64_t state = StreamSeed(key, nonce);
  for (size_t i = 0; i < size; ++i) {
    state = (state ^ 0x5C) * 1099511628211ull;
    out[i] = in[i] ^ static_cast<uint8_t>(state >> 56);
  }
}

bool StandInSeal(const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
                 const uint8_t* plain, size_t size, uint8_t* out, uint8_t* tag) {
  Stream(key, nonce, plain, size, out);
  StandInTag(key, nonce, aad, aadSize, out, size, tag);
  return true;
}

bool StandInOpen(const uint8_t* key, const uint8_t* nonce, const uint8_t* aad, size_t aadSize,
                 const uint8_t* cipher, size_t size, const uint8_t* tag, uint8_t* out) {
  uint8_t expected[kAeadTagSize];
  StandInTag(key, nonce, aad, aadSize, cipher, size, expected);
  if (std::memcmp(expected, tag, kAeadTagSize) != 0) return false;
  Stream(key, nonce, cipher, size, out);
  return true;
}

bool StandInMac(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size, uint8_t* tag) {
  uint64_t state = Mix(Mix(14695981039346656037ull, key, keySize), bytes, size);
  for (size_t i = 0; i < kMacSize; ++i) {
    state = (state ^ i) * 1099511628211ull;
    tag[i] = static_cast<uint8_t>(state >> 56);
  }
  return true;
}

const uint8_t kKey[kAeadKeySize + 1] = "0123456789abcdef0123456789abcdef";
const uint8_t kOtherKey[kAeadKeySize + 1] = "0123456789abcdef0123456789abcdeX";
const uint8_t kNonce[kAeadNonceSize] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
                                        0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB};
const uint64_t kClock = 0x0000018F01020304ull;
const std::string kGreek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";

const uint32_t kHere = 0x0A4D0002;   // 10.77.0.2, where the datagrams below arrive
const uint32_t kThere = 0x0A4D0001;  // 10.77.0.1

Bytes Encrypt(const std::string& text, uint64_t clock = kClock, const uint8_t* nonce = kNonce,
              uint32_t recipient = 0) {
  Bytes out(kLargestDatagram);
  CipherSeal seal = {StandInSeal, kKey, clock, nonce, recipient};
  out.resize(EncryptDatagram(out.data(), out.size(), reinterpret_cast<const uint8_t*>(text.data()),
                             text.size(), seal));
  return out;
}

std::string Str(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct Receiver {
  ReplayCache cache = {};
  Bytes content;
  AuthVerdict Take(const Bytes& datagram, uint64_t now = kClock, const uint8_t* key = kKey) {
    Bytes out(kLargestDatagram);
    size_t size = 0;
    AuthVerdict verdict =
        OpenDatagram(datagram.data(), datagram.size(), StandInOpen, key, now, &cache, out.data(), &size);
    content.assign(out.begin(), out.begin() + (verdict == kAuthAccepted ? size : 0));
    return verdict;
  }
};

TEST(CipherRecord, LayoutAndAdditionalData) {
  Bytes datagram = Encrypt("Hi");
  std::string head = std::string(kEncryptedNotice) + '\0' + "TSX1" + std::string("\x03\x26\0\0\0", 5) +
                     std::string("\x04\x03\x02\x01\x8F\x01\0\0", 8) +
                     std::string(kNonce, kNonce + kAeadNonceSize);
  ASSERT_EQ(datagram.size(), head.size() + 2 + kAeadTagSize);
  EXPECT_EQ(Str(datagram).substr(0, head.size()), head);
  EXPECT_EQ(datagram.size(), kEncryptedNoticeLength + 1 + 4 + 5 + kCipherOverhead + 2);
  // The tag covers every byte before the ciphertext.
  uint8_t tag[kAeadTagSize];
  StandInTag(kKey, kNonce, datagram.data(), head.size(), datagram.data() + head.size(), 2, tag);
  EXPECT_EQ(Bytes(datagram.end() - kAeadTagSize, datagram.end()), Bytes(tag, tag + kAeadTagSize));
  // A reader without the key sees the notice as the text, and no UTF-8 text.
  IncomingText in = ReadClipDatagram(datagram.data(), datagram.size());
  EXPECT_TRUE(in.hasExtension);
  EXPECT_EQ(in.ansiLength, kEncryptedNoticeLength);
  EXPECT_EQ(in.utf8, nullptr);
}

TEST(CipherRecord, OpenedTextIsWhatAKeylessSenderSends) {
  struct Case {
    std::string text;
    std::string content;
  } cases[] = {
      {"Hi there\r\n", std::string("Hi there\r\n\0", 11)},
      {"", std::string(1, '\0')},
      {kGreek, std::string("\0TSX1\x01\x10\0\0\0", 10) + kGreek},
      {"\xF0\x9F\x98\x80", std::string("\0TSX1\x01\x04\0\0\0", 10) + "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    Receiver receiver;
    ASSERT_EQ(receiver.Take(Encrypt(c.text)), kAuthAccepted) << c.text;
    EXPECT_EQ(Str(receiver.content), c.content);
  }
}

TEST(CipherRecord, TamperedDatagramsAreRefused) {
  const Bytes good = Encrypt(kGreek);
  const size_t record = kEncryptedNoticeLength + 1 + 4;
  const size_t clock = record + kRecordHeaderSize;
  const size_t nonce = clock + 8;
  const size_t cipher = nonce + kAeadNonceSize;
  const size_t tag = good.size() - kAeadTagSize;
  struct Flip {
    const char* what;
    size_t at;
  } flips[] = {{"notice", 3},           {"NUL", kEncryptedNoticeLength}, {"magic", record - 2},
               {"record type", record}, {"record length", record + 1},   {"clock", clock + 1},
               {"nonce", nonce + 5},    {"ciphertext", cipher + 3},      {"tag", tag + 15}};
  for (const Flip& f : flips) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes bad = good;
      bad[f.at] ^= static_cast<uint8_t>(1u << bit);
      EXPECT_NE(Receiver().Take(bad), kAuthAccepted) << f.what << " bit " << bit;
    }
  }
  Bytes followed = good;  // a record after the encrypted one
  followed.insert(followed.end(), {0x07, 0, 0, 0, 0});
  Bytes beside = Bytes(good.begin(), good.begin() + record);  // a clear text beside the ciphertext
  beside.insert(beside.end(), {0x01, 1, 0, 0, 0, 'x'});
  beside.insert(beside.end(), good.begin() + record, good.end());
  Bytes shortRecord = Bytes(good.begin(), good.begin() + record);
  shortRecord.insert(shortRecord.end(), {0x03, 35, 0, 0, 0});
  shortRecord.resize(shortRecord.size() + 35);
  struct Case {
    const char* what;
    Bytes datagram;
    AuthVerdict verdict;
  } cases[] = {
      {"record cut short", Bytes(good.begin(), good.end() - 1), kAuthMalformed},
      {"a record after it", followed, kAuthMalformed},
      {"a UTF-8 record before it", beside, kAuthMalformed},
      {"a value shorter than clock, nonce and tag", shortRecord, kAuthMalformed},
      {"an authentication record instead", Bytes(good.begin(), good.begin() + record), kAuthMalformed},
  };
  for (const Case& c : cases) EXPECT_EQ(Receiver().Take(c.datagram), c.verdict) << c.what;
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_NE(Receiver().Take(Bytes(good.begin(), good.begin() + size)), kAuthAccepted) << "cut to " << size;
}

TEST(CipherRecord, WrongKeyReplayAndClock) {
  Bytes datagram = Encrypt("secret");
  Receiver receiver;
  EXPECT_EQ(receiver.Take(datagram, kClock, kOtherKey), kAuthBadTag);
  EXPECT_EQ(receiver.Take(datagram, kClock + kAuthWindowMs + 1), kAuthStale);
  EXPECT_EQ(receiver.Take(datagram), kAuthAccepted);  // no refusal above remembered the nonce
  EXPECT_EQ(receiver.Take(datagram), kAuthReplayed);
  EXPECT_EQ(receiver.Take(Encrypt("other", kClock + 5)), kAuthReplayed);  // same nonce
}

TEST(CipherRecord, LargestText) {
  const size_t largest =
      kLargestDatagram - kEncryptedNoticeLength - 1 - 4 - kRecordHeaderSize - kCipherOverhead;
  EXPECT_EQ(largest, 65390u);
  EXPECT_EQ(Encrypt(std::string(largest, 'a')).size(), kLargestDatagram);
  EXPECT_TRUE(Encrypt(std::string(largest + 1, 'a')).empty());
}

// A keyed receiver takes both kinds and refuses the rest, each refusal by its reason; the
// recipient records must name the address a datagram arrived on, and an encrypted one
// must carry one (a clear one without is an older sender's).
TEST(CipherRecord, KeyedIntakeTakesBothKindsSentHere) {
  static uint8_t scratch[kLargestDatagram];
  const uint8_t authNonce[kAuthNonceSize] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto sealed = [&authNonce](uint32_t recipient) {
    Bytes clear = {'H', 'i', 0};
    clear.resize(200);
    AuthSeal seal = {StandInMac, kKey, kMacSize, kClock, authNonce, recipient};
    clear.resize(SealDatagram(clear.data(), 3, clear.size(), seal));
    return clear;
  };
  Bytes clear = sealed(kHere), clearElsewhere = sealed(kThere), clearOld = sealed(0);
  Bytes encrypted = Encrypt(kGreek, kClock, kNonce, kHere);
  Bytes encryptedElsewhere = Encrypt(kGreek, kClock, kNonce, kThere);
  Bytes encryptedUnaddressed = Encrypt(kGreek);
  // A record naming here added before one naming another computer: every one must match.
  Bytes twice = {'H', 'i', 0};
  twice.resize(200);
  {
    OutgoingText text = {};
    text.ansi = twice.data();
    text.ansiLength = 2;
    uint8_t tail[2 * kRecipientRecordSize];
    PutRecipientRecord(tail + PutRecipientRecord(tail, kHere), kThere);
    text.tail = tail;
    text.tailLength = sizeof tail;
    text.sealType = kAuthRecordType;
    text.sealValueSize = kAuthValueSize;
    ClipLayout layout = PlanClipDatagram(text);
    WriteClipDatagram(twice.data(), text, layout);
    AuthSeal seal = {StandInMac, kKey, kMacSize, kClock, authNonce, 0};
    ASSERT_TRUE(FillAuthRecord(twice.data(), layout, seal));
    twice.resize(layout.size);
  }
  const std::string clearContent = std::string("Hi\0TSX1\x04\x04\0\0\0\x0A\x4D\0\x02", 16);
  const std::string greekContent = std::string("\0TSX1\x01\x10\0\0\0", 10) + kGreek;
  IntakeRules keyed = {false, true, StandInMac, kKey, kMacSize, StandInOpen, kKey, scratch};
  IntakeRules wrongKey = {false, true, StandInMac, kOtherKey, kMacSize, StandInOpen, kOtherKey, scratch};
  IntakeRules noCipher = {false, true, StandInMac, kKey, kMacSize, nullptr, nullptr, nullptr};
  IntakeRules keyless = {false, false, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  struct Case {
    const char* what;
    const IntakeRules* rules;
    const Bytes* datagram;
    AuthVerdict verdict;
    std::string content;
  } cases[] = {
      {"sealed clear text", &keyed, &clear, kAuthAccepted, clearContent},
      {"sealed clear text for another computer", &keyed, &clearElsewhere, kAuthMisaddressed, ""},
      {"sealed clear text of an older sender", &keyed, &clearOld, kAuthAccepted, std::string("Hi\0", 3)},
      {"two recipients, one elsewhere", &keyed, &twice, kAuthMisaddressed, ""},
      {"encrypted text", &keyed, &encrypted, kAuthAccepted, greekContent},
      {"encrypted text for another computer", &keyed, &encryptedElsewhere, kAuthMisaddressed, ""},
      {"encrypted text naming no recipient", &keyed, &encryptedUnaddressed, kAuthMisaddressed, ""},
      {"encrypted under another key", &wrongKey, &encrypted, kAuthBadTag, ""},
      {"sealed under another key", &wrongKey, &clear, kAuthBadTag, ""},
      {"encrypted, the platform cannot decrypt", &noCipher, &encrypted, kAuthNoKey, ""},
      {"sealed, the platform cannot decrypt", &noCipher, &clear, kAuthAccepted, clearContent},
      {"encrypted, no key: taken whole, the notice its text", &keyless, &encryptedElsewhere, kAuthAccepted,
       Str(encryptedElsewhere)},
  };
  for (const Case& c : cases) {
    ReplayCache cache = {};
    Bytes datagram = *c.datagram;
    size_t size = datagram.size();
    EXPECT_EQ(AdmitDatagram(*c.rules, datagram.data(), &size, 0, kHere, kClock, &cache), c.verdict) << c.what;
    if (c.verdict == kAuthAccepted) {
      EXPECT_EQ(Str(Bytes(datagram.begin(), datagram.begin() + size)), c.content) << c.what;
    }
  }
}

// After a restart the memory of taken nonces is empty: a datagram stamped before the
// receiver started is refused, one stamped since is taken.
TEST(CipherRecord, NothingStampedBeforeTheStartIsTaken) {
  Bytes datagram = Encrypt("a", kClock - 1, kNonce, kHere);
  Receiver receiver;
  receiver.cache.startedMs = kClock;
  EXPECT_EQ(receiver.Take(datagram), kAuthStale);
  EXPECT_EQ(receiver.Take(Encrypt("a", kClock, kNonce, kHere)), kAuthAccepted);
}

}  // namespace
