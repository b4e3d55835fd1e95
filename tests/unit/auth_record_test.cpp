// Sealing and verifying shared-key datagrams, with a stand-in MAC (the platform's HMAC is
// checked under Wine): the record's bytes, every way a datagram can be refused, the clock
// window and the bounded memory of nonces.
#include "transfer/auth_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A keyed 64-bit FNV-1a spread over 32 bytes: any change of key or bytes changes it.
bool StandInMac(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size,
                uint8_t tag[kMacSize]) {
  uint64_t state = 14695981039346656037ull;
  auto mix = [&state](uint8_t byte) { state = (state ^ byte) * 1099511628211ull; };
  for (size_t i = 0; i < keySize; ++i) mix(key[i]);
  mix(0xFF);
  for (size_t i = 0; i < size; ++i) mix(bytes[i]);
  for (size_t i = 0; i < kMacSize; ++i) {
    mix(static_cast<uint8_t>(i));
    tag[i] = static_cast<uint8_t>(state >> 56);
  }
  return true;
}

bool FailingMac(const uint8_t*, size_t, const uint8_t*, size_t, uint8_t*) {
  return false;
}

const uint8_t kKey[] = "0123456789abcdef0123456789abcdef";
const uint8_t kOtherKey[] = "0123456789abcdef0123456789abcdeF";
const uint8_t kNonce[kAuthNonceSize] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
const uint64_t kClock = 0x0000018F01020304ull;

typedef std::vector<uint8_t> Bytes;

Bytes Text(const char* text, size_t size) {
  return Bytes(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + size);
}

// Seals bytes with room for exactly capacity bytes; an empty result when sealing failed.
Bytes Seal(Bytes bytes, size_t capacity, uint64_t clock = kClock, const uint8_t* nonce = kNonce,
           MacFunction mac = StandInMac) {
  size_t original = bytes.size();
  bytes.resize(capacity > original ? capacity : original);
  AuthSeal seal = {mac, kKey, kMacSize, clock, nonce, 0};
  size_t sealed = SealDatagram(bytes.data(), original, capacity, seal);
  bytes.resize(sealed);
  return bytes;
}

struct Receiver {
  ReplayCache cache = {};
  size_t contentSize = 0;
  AuthVerdict Take(const Bytes& datagram, uint64_t now = kClock, const uint8_t* key = kKey) {
    contentSize = 0;
    return VerifyDatagram(datagram.data(), datagram.size(), StandInMac, key, kMacSize, now, &cache,
                          &contentSize);
  }
};

Bytes Unicode(const char* text) {  // "text" NUL, then an extension holding one UTF-8 record
  size_t length = std::strlen(text);
  Bytes bytes = Text(text, length + 1);
  bytes.insert(bytes.end(), {'T', 'S', 'X', '1', 0x01, static_cast<uint8_t>(length), 0, 0, 0});
  bytes.insert(bytes.end(), text, text + length);
  return bytes;
}

TEST(AuthRecord, SealAppendsMagicAndRecordWithTagOverEverythingBefore) {
  Bytes sealed = Seal(Text("Hi", 3), 200);
  const uint8_t head[] = {'H',  'i',  0,    'T',  'S',  'X',  '1',  0x02, 48,   0,    0,    0,    0x04, 0x03,
                          0x02, 0x01, 0x8F, 0x01, 0x00, 0x00, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  ASSERT_EQ(sealed.size(), sizeof head + kMacSize);
  EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + sizeof head), Bytes(head, head + sizeof head));
  uint8_t tag[kMacSize];
  StandInMac(kKey, kMacSize, head, sizeof head, tag);
  EXPECT_EQ(Bytes(sealed.end() - kMacSize, sealed.end()), Bytes(tag, tag + kMacSize));
}

TEST(AuthRecord, SealKeepsAnExtensionAndMendsWhatIsNotOne) {
  struct Case {
    const char* what;
    Bytes input;
    Bytes content;  // what precedes the record once sealed
  } cases[] = {
      {"extension kept, no second magic", Unicode("a"), Unicode("a")},
      {"block bytes after the NUL cut", Text("ab\0xyz", 6), Text("ab\0TSX1", 7)},
      {"missing NUL added", Text("ab", 2), Text("ab\0TSX1", 7)},
      {"malformed extension cut", Text("ab\0TSX1\x01\x09\0\0\0x", 13), Text("ab\0TSX1", 7)},
      {"empty text", Text("", 1), Text("\0TSX1", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes sealed = Seal(c.input, 400);
    ASSERT_EQ(sealed.size(), c.content.size() + kAuthRecordSize);
    EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + c.content.size()), c.content);
    EXPECT_EQ(sealed[c.content.size()], kAuthRecordType);
  }
}

TEST(AuthRecord, SealFailsBeyondCapacityOrWithoutMac) {
  const size_t exact = 3 + kExtensionMagicSize + kAuthRecordSize;
  EXPECT_EQ(Seal(Text("Hi", 3), exact).size(), exact);
  EXPECT_TRUE(Seal(Text("Hi", 3), exact - 1).empty());
  EXPECT_EQ(Seal(Unicode("a"), Unicode("a").size() + kAuthRecordSize).size(),
            Unicode("a").size() + kAuthRecordSize);
  // No room for the record after the extension: the ANSI text goes alone.
  Bytes ansiAlone = Seal(Unicode("a"), Unicode("a").size() + kAuthRecordSize - 1);
  ASSERT_EQ(ansiAlone.size(), 2 + kExtensionMagicSize + kAuthRecordSize);
  EXPECT_EQ(Bytes(ansiAlone.begin(), ansiAlone.begin() + 6), Text("a\0TSX1", 6));
  EXPECT_TRUE(Seal(Text("ab", 2), 2).empty());
  EXPECT_TRUE(Seal(Text("Hi", 3), 200, kClock, kNonce, FailingMac).empty());
}

TEST(AuthRecord, AcceptedDatagramComesBackAsTheUnsealedOne) {
  for (const Bytes& original : {Text("Hi", 3), Unicode("caf\xC3\xA9"), Text("", 1)}) {
    Receiver receiver;
    Bytes sealed = Seal(original, 400);
    ASSERT_EQ(receiver.Take(sealed), kAuthAccepted);
    EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + receiver.contentSize), original);
  }
}

TEST(AuthRecord, EveryFlippedBitAndEveryCutIsRefused) {
  Bytes sealed = Seal(Unicode("ab"), 400);
  for (size_t bit = 0; bit < sealed.size() * 8; ++bit) {
    Bytes flipped = sealed;
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    Receiver receiver;
    AuthVerdict verdict = receiver.Take(flipped);
    // A flip in the clock may also leave the window; it must never pass.
    EXPECT_NE(verdict, kAuthAccepted) << "bit " << bit;
  }
  for (size_t size = 0; size < sealed.size(); ++size) {
    Receiver receiver;
    EXPECT_NE(receiver.Take(Bytes(sealed.begin(), sealed.begin() + size)), kAuthAccepted)
        << "cut to " << size;
  }
}

TEST(AuthRecord, LayoutsWithoutAFinalAuthenticationRecordAreMalformed) {
  Bytes sealed = Seal(Text("Hi", 3), 400);
  Bytes appended = sealed;  // a record added after a genuine tag
  appended.insert(appended.end(), {0x01, 0, 0, 0, 0});
  Bytes shortRecord = Text("Hi\0TSX1", 7);
  shortRecord.insert(shortRecord.end(), {0x02, 47, 0, 0, 0});
  shortRecord.resize(shortRecord.size() + 47);
  Bytes otherType = sealed;
  otherType[7] = 0x03;
  struct Case {
    const char* what;
    Bytes datagram;
  } cases[] = {
      {"plain text of the old kind", Text("Hi", 3)},
      {"no NUL", Text("Hi", 2)},
      {"magic only", Text("Hi\0TSX1", 7)},
      {"bad magic", Text("Hi\0TSX2\x02", 8)},
      {"record after the authentication record", appended},
      {"authentication record of 47 bytes", shortRecord},
      {"last record of another type", otherType},
      {"unicode record only", Unicode("Hi")},
  };
  for (const Case& c : cases) {
    Receiver receiver;
    EXPECT_EQ(receiver.Take(c.datagram), kAuthMalformed) << c.what;
  }
}

TEST(AuthRecord, WrongKeyOrFailingMacIsABadTag) {
  Bytes sealed = Seal(Text("Hi", 3), 400);
  Receiver receiver;
  EXPECT_EQ(receiver.Take(sealed, kClock, kOtherKey), kAuthBadTag);
  size_t content = 0;
  EXPECT_EQ(VerifyDatagram(sealed.data(), sealed.size(), FailingMac, kKey, kMacSize, kClock, &receiver.cache,
                           &content),
            kAuthBadTag);
  EXPECT_EQ(receiver.Take(sealed), kAuthAccepted);  // neither refusal remembered the nonce
}

TEST(AuthRecord, ClockMustBeWithinTwoMinutesEitherWay) {
  struct Case {
    int64_t receiverAhead;
    AuthVerdict verdict;
  } cases[] = {
      {0, kAuthAccepted},
      {120000, kAuthAccepted},
      {-120000, kAuthAccepted},
      {120001, kAuthStale},
      {-120001, kAuthStale},
      {86400000, kAuthStale},
      {-static_cast<int64_t>(kClock), kAuthStale},  // a receiver whose clock says 1970
  };
  Bytes sealed = Seal(Text("Hi", 3), 400);
  for (const Case& c : cases) {
    Receiver receiver;
    EXPECT_EQ(receiver.Take(sealed, kClock + c.receiverAhead), c.verdict) << c.receiverAhead;
  }
  Bytes farFuture = Seal(Text("Hi", 3), 400, ~0ull);
  Receiver receiver;
  EXPECT_EQ(receiver.Take(farFuture), kAuthStale);
}

TEST(AuthRecord, ReplayIsRefusedUntilTheClockRefusesIt) {
  Receiver receiver;
  Bytes sealed = Seal(Text("Hi", 3), 400);
  EXPECT_EQ(receiver.Take(sealed), kAuthAccepted);
  EXPECT_EQ(receiver.Take(sealed), kAuthReplayed);
  EXPECT_EQ(receiver.Take(sealed, kClock + kAuthWindowMs), kAuthReplayed);
  EXPECT_EQ(receiver.Take(sealed, kClock + kAuthWindowMs + 1), kAuthStale);
  // The same nonce under another clock is the same sender's datagram again: refused.
  EXPECT_EQ(receiver.Take(Seal(Text("Ho", 3), 400, kClock + 1)), kAuthReplayed);
}

TEST(AuthRecord, NonceMemoryIsBoundedAndLapsedEntriesAreReused) {
  Receiver receiver;
  uint8_t nonce[kAuthNonceSize] = {};
  auto sealWithNonce = [&nonce](uint32_t n, uint64_t clock) {
    std::memcpy(nonce, &n, sizeof n);
    return Seal(Text("x", 2), 100, clock, nonce);
  };
  for (uint32_t n = 0; n < kReplayCacheCapacity; ++n)
    ASSERT_EQ(receiver.Take(sealWithNonce(n, kClock)), kAuthAccepted) << n;
  EXPECT_EQ(receiver.Take(sealWithNonce(kReplayCacheCapacity, kClock)), kAuthCacheFull);
  EXPECT_EQ(receiver.Take(sealWithNonce(7, kClock)), kAuthReplayed);
  // Once the first ones' clocks have left the window their entries take new nonces.
  uint64_t later = kClock + kAuthWindowMs + 1;
  EXPECT_EQ(receiver.Take(sealWithNonce(kReplayCacheCapacity, later), later), kAuthAccepted);
  EXPECT_EQ(receiver.Take(sealWithNonce(kReplayCacheCapacity, later), later), kAuthReplayed);
}

TEST(AuthRecord, ConstantTimeComparisonFindsAnyDifference) {
  uint8_t a[kMacSize];
  uint8_t b[kMacSize];
  for (size_t i = 0; i < kMacSize; ++i) a[i] = b[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(SameBytesConstantTime(a, b, kMacSize));
  for (size_t i = 0; i < kMacSize; ++i) {
    b[i] ^= 0x80;
    EXPECT_FALSE(SameBytesConstantTime(a, b, kMacSize)) << i;
    b[i] ^= 0x80;
  }
}

// Each refusal has its verdict and the reason the tip names for it; the address is judged
// first.
TEST(AuthRecord, IntakeRulesRefuseStrangersAndUnsealedDatagramsForTheirReason) {
  Bytes plain = Text("Hi", 3);
  Bytes sealed = Seal(plain, 400);
  Bytes stale = Seal(plain, 400, kClock - kAuthWindowMs - 1);
  Bytes tampered = sealed;
  tampered[0] ^= 1;
  IntakeRules open = {false, false, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  IntakeRules friendsOnly = {true, false, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  IntakeRules keyed = {false, true, StandInMac, kKey, kMacSize, nullptr, nullptr, nullptr};
  IntakeRules keyedFriends = {true, true, StandInMac, kKey, kMacSize, nullptr, nullptr, nullptr};
  IntakeRules keyLost = {false, true, StandInMac, nullptr, 0, nullptr, nullptr, nullptr};
  struct Case {
    const char* what;
    const IntakeRules* rules;
    const Bytes* datagram;
    int32_t sender;
    AuthVerdict verdict;
    size_t size;           // when taken
    RefusalReason reason;  // when refused
  } cases[] = {
      {"no rules, stranger", &open, &plain, -1, kAuthAccepted, 3, kRefusalReasonCount},
      {"no rules, sealed datagram kept whole", &open, &sealed, 0, kAuthAccepted, sealed.size(),
       kRefusalReasonCount},
      {"friends only, friend", &friendsOnly, &plain, 2, kAuthAccepted, 3, kRefusalReasonCount},
      {"friends only, stranger", &friendsOnly, &plain, -1, kAuthNotFriend, 0, kRefusedStranger},
      {"key, plain datagram", &keyed, &plain, 0, kAuthMalformed, 0, kRefusedNoTag},
      {"key, a byte changed", &keyed, &tampered, 0, kAuthBadTag, 0, kRefusedWrongKey},
      {"key, clock outside the window", &keyed, &stale, 0, kAuthStale, 0, kRefusedClock},
      {"key, sealed datagram from a stranger's address", &keyed, &sealed, -1, kAuthAccepted, 3,
       kRefusalReasonCount},
      {"key and friends only, sealed from a stranger", &keyedFriends, &sealed, -1, kAuthNotFriend, 0,
       kRefusedStranger},
      {"key that could not be derived", &keyLost, &sealed, 0, kAuthNoKey, 0, kRefusedKeyUnusable},
  };
  for (const Case& c : cases) {
    ReplayCache cache = {};
    Bytes datagram = *c.datagram;
    size_t size = datagram.size();
    AuthVerdict verdict = AdmitDatagram(*c.rules, datagram.data(), &size, c.sender, 0, kClock, &cache);
    EXPECT_EQ(verdict, c.verdict) << c.what;
    if (c.verdict == kAuthAccepted) {
      EXPECT_EQ(size, c.size) << c.what;
    } else {
      EXPECT_EQ(RefusalReasonFor(verdict), c.reason) << c.what;
    }
  }
  ReplayCache cache = {};
  Bytes datagram = sealed;
  size_t size = datagram.size();
  ASSERT_EQ(AdmitDatagram(keyed, datagram.data(), &size, 0, 0, kClock, &cache), kAuthAccepted);
  datagram = sealed;
  size = datagram.size();
  AuthVerdict replayed = AdmitDatagram(keyed, datagram.data(), &size, 0, 0, kClock, &cache);
  EXPECT_EQ(replayed, kAuthReplayed);
  EXPECT_EQ(RefusalReasonFor(replayed), kRefusedReplay);
}

TEST(Pbkdf2, FailuresLeaveNoPartialKey) {
  uint8_t out[40];
  std::memset(out, 0x55, sizeof out);
  const uint8_t salt[kMaxPbkdf2Salt + 1] = {};
  EXPECT_FALSE(DerivePbkdf2(FailingMac, kKey, 4, salt, 4, 3, out, sizeof out));
  EXPECT_EQ(Bytes(out, out + sizeof out), Bytes(sizeof out, 0));
  EXPECT_FALSE(DerivePbkdf2(StandInMac, kKey, 4, salt, sizeof salt, 3, out, sizeof out));
  EXPECT_FALSE(DerivePbkdf2(StandInMac, kKey, 4, salt, 4, 0, out, sizeof out));
  EXPECT_TRUE(DerivePbkdf2(StandInMac, kKey, 4, salt, kMaxPbkdf2Salt, 3, out, sizeof out));
}

}  // namespace
