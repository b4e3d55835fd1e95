// The platform's HMAC-SHA256 and PBKDF2 against published vectors, through the functions
// the program uses, and the example datagrams of docs/wire.md sealed and taken. The same
// test runs against each platform's layer (BCrypt, OpenSSL).
#include "base/platform_crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transfer/auth_record.h"
#include "transfer/cipher_record.h"
#include "transfer/receipt.h"
#include "transfer/recipient_record.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Hex(const char* hex) {
  Bytes bytes;
  for (; hex[0] && hex[1]; hex += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(std::string(hex, 2), nullptr, 16)));
  return bytes;
}

Bytes Repeat(uint8_t byte, size_t count) {
  return Bytes(count, byte);
}

Bytes Text(const char* text) {
  return Bytes(text, text + std::strlen(text));
}

class PlatformCrypto : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartPlatformCrypto()); }
  void TearDown() override {
    PlatformPbkdf2Allowed = true;
    StopPlatformCrypto();
  }
};

TEST_F(PlatformCrypto, HmacSha256MatchesRfc4231) {
  Bytes counting;
  for (uint8_t b = 1; b <= 25; ++b) counting.push_back(b);
  struct Case {
    Bytes key;
    Bytes data;
    const char* tag;  // case 5 is published cut to 128 bits
  } cases[] = {
      {Repeat(0x0b, 20), Text("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Text("Jefe"), Text("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Repeat(0xaa, 20), Repeat(0xdd, 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {counting, Repeat(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Repeat(0x0c, 20), Text("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
      {Repeat(0xaa, 131), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Repeat(0xaa, 131),
       Text("This is a test using a larger than block-size key and a larger than block-size data. The key "
            "needs "
            "to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "RFC 4231 test case " << ++number);
    uint8_t tag[kMacSize];
    ASSERT_TRUE(PlatformHmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), tag));
    Bytes expected = Hex(c.tag);
    EXPECT_EQ(Bytes(tag, tag + expected.size()), expected);
  }
}

// RFC 7914's PBKDF2-HMAC-SHA256 vectors, by the platform's own PBKDF2 and by the loop
// that stands in for it where the platform has none.
TEST_F(PlatformCrypto, Pbkdf2MatchesRfc7914BothWays) {
  struct Case {
    const char* password;
    const char* salt;
    uint32_t iterations;
    const char* key;
  } cases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b"
       "845b1e30"
       "bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272"
       "bdebba1d"
       "078478f62b397f33c8d"},
  };
  for (bool platformOwn : {true, false}) {
    PlatformPbkdf2Allowed = platformOwn;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.password << (platformOwn ? " (platform)" : " (loop)"));
      Bytes out(64);
      ASSERT_TRUE(PlatformPbkdf2(reinterpret_cast<const uint8_t*>(c.password), std::strlen(c.password),
                                 reinterpret_cast<const uint8_t*>(c.salt), std::strlen(c.salt), c.iterations,
                                 out.data(), out.size()));
      EXPECT_EQ(out, Hex(c.key));
    }
  }
}

// The example of docs/wire.md, from the passphrase to the datagram's last byte.
TEST_F(PlatformCrypto, WireExampleSealsToItsDocumentedBytes) {
  const char passphrase[] = "correct horse battery staple";
  uint8_t key[kSharedKeySize];
  ASSERT_TRUE(DeriveSharedKey(reinterpret_cast<const uint8_t*>(passphrase), std::strlen(passphrase), key));
  EXPECT_EQ(Bytes(key, key + kSharedKeySize),
            Hex("1c4dd66441a7da1a7f0f2a0929c923448737bca51e31fb71470df059032ffcc4"));

  Bytes datagram = Hex("4869203f00545358310106000000486920e29c93");  // "Hi ?" NUL, "TSX1", UTF-8 "Hi ✓"
  size_t unsealed = datagram.size();
  datagram.resize(unsealed + kAuthRecordSize);
  const uint8_t nonce[kAuthNonceSize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  const uint64_t clock = 1700000000000ull;  // 2023-11-14 22:13:20 UTC
  AuthSeal seal = {PlatformHmacSha256, key, kSharedKeySize, clock, nonce, 0};
  ASSERT_EQ(SealDatagram(datagram.data(), unsealed, datagram.size(), seal), datagram.size());
  EXPECT_EQ(datagram,
            Hex("4869203f00545358310106000000486920e29c9302300000000068e5cf8b0100000123456789abcdefa0d42dba"
                "36aa1a61e5e020bf7df2850fd3f6fa8c764e5b4b65742a4a49f0b639"));

  static ReplayCache cache;
  size_t content = 0;
  EXPECT_EQ(VerifyDatagram(datagram.data(), datagram.size(), PlatformHmacSha256, key, kSharedKeySize,
                           clock + 1000, &cache, &content),
            kAuthAccepted);
  EXPECT_EQ(content, unsealed);

  // Addressed to 192.168.1.21: the recipient record goes before the authentication record,
  // inside what the tag covers; that computer takes it, another refuses it.
  Bytes addressed = Hex("4869203f00545358310106000000486920e29c93");
  addressed.resize(unsealed + kRecipientRecordSize + kAuthRecordSize);
  seal.recipient = 0xC0A80115;
  ASSERT_EQ(SealDatagram(addressed.data(), unsealed, addressed.size(), seal), addressed.size());
  EXPECT_EQ(addressed,
            Hex("4869203f00545358310106000000486920e29c930404000000c0a8011502300000000068e5cf8b010000"
                "0123456789abcdef2a189024f63ae3c0731b11564da54b96e3dbed51a0ed01f38db211654fb844b3"));
  IntakeRules rules = {false, true, PlatformHmacSha256, key, kSharedKeySize, nullptr, nullptr, nullptr};
  for (uint32_t arrival : {0xC0A80114u, 0xC0A80115u}) {
    static ReplayCache fresh;
    std::memset(&fresh, 0, sizeof fresh);
    Bytes taken = addressed;
    size_t size = taken.size();
    EXPECT_EQ(AdmitDatagram(rules, taken.data(), &size, 0, arrival, clock, &fresh),
              arrival == 0xC0A80115u ? kAuthAccepted : kAuthMisaddressed);
  }
}

// The receipt example of docs/wire.md: a sealed request to 192.168.1.21 and its receipt.
TEST_F(PlatformCrypto, WireReceiptExampleHasItsDocumentedBytes) {
  const uint8_t key[kSharedKeySize] = {0x1c, 0x4d, 0xd6, 0x64, 0x41, 0xa7, 0xda, 0x1a, 0x7f, 0x0f, 0x2a,
                                       0x09, 0x29, 0xc9, 0x23, 0x44, 0x87, 0x37, 0xbc, 0xa5, 0x1e, 0x31,
                                       0xfb, 0x71, 0x47, 0x0d, 0xf0, 0x59, 0x03, 0x2f, 0xfc, 0xc4};
  const uint8_t id[kRequestIdSize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  const uint8_t nonce[kAuthNonceSize] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  uint8_t tail[kRecipientRecordSize + kRequestRecordSize];
  PutRequestRecord(tail + PutRecipientRecord(tail, 0xC0A80115), id);
  const uint8_t ansi[] = {'H', 'i'};
  OutgoingText text = {};
  text.ansi = ansi;
  text.ansiLength = sizeof ansi;
  text.tail = tail;
  text.tailLength = sizeof tail;
  text.sealType = kAuthRecordType;
  text.sealValueSize = kAuthValueSize;
  ClipLayout layout = PlanClipDatagram(text);
  Bytes datagram(layout.size);
  WriteClipDatagram(datagram.data(), text, layout);
  AuthSeal seal = {PlatformHmacSha256, key, kSharedKeySize, 1700000000000ull, nonce, 0};
  ASSERT_TRUE(FillAuthRecord(datagram.data(), layout, seal));
  EXPECT_EQ(datagram,
            Hex("486900545358310404000000c0a8011505080000000123456789abcdef02300000000068e5cf8b010000"
                "fedcba9876543210d7b6d376d8c705602ffaa00e843674b88bac0677e0c888974fd90a4debb8a9e8"));
  uint8_t found[kRequestIdSize];
  ASSERT_TRUE(FindRequestId(datagram.data(), datagram.size(), found));
  EXPECT_EQ(Bytes(found, found + kRequestIdSize), Bytes(id, id + kRequestIdSize));

  uint8_t receipt[kKeyedReceiptSize];
  ASSERT_EQ(BuildReceipt(receipt, id, PlatformHmacSha256, key, kSharedKeySize), kKeyedReceiptSize);
  EXPECT_EQ(
      Bytes(receipt, receipt + kKeyedReceiptSize),
      Hex("00545352310123456789abcdefadc0d3980616806ed1bec745f8b41ce29eed0288ff3fed3546b3051f5eda1773"));
  EXPECT_TRUE(ReadReceipt(receipt, kKeyedReceiptSize, PlatformHmacSha256, key, kSharedKeySize, found));
}

// The published AES-256 GCM test vectors (test cases 13 to 16), sealed and opened
// through the platform layer; a changed tag, ciphertext or additional data fails.
TEST_F(PlatformCrypto, AesGcmMatchesThePublishedVectors) {
  ASSERT_TRUE(PlatformHasAesGcm());
  const char* key = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
  const char* plain =
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aed"
      "f5aa0de"
      "657ba637b391aafd255";
  const char* cipher =
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e"
      "6393ba7"
      "a0abcc9f662898015ad";
  struct Case {
    Bytes key, nonce, aad, plain, cipher, tag;
  } cases[] = {
      {Bytes(32), Bytes(12), Bytes(), Bytes(), Bytes(), Hex("530f8afbc74536b9a963b4f1c4cb738b")},
      {Bytes(32), Bytes(12), Bytes(), Bytes(16), Hex("cea7403d4d606b6e074ec5d3baf39d18"),
       Hex("d0d1c8a799996bf0265b98b5d48ab919")},
      {Hex(key), Hex("cafebabefacedbaddecaf888"), Bytes(), Hex(plain), Hex(cipher),
       Hex("b094dac5d93471bdec1a502270e3cc6c")},
      {Hex(key), Hex("cafebabefacedbaddecaf888"), Hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"),
       Hex(std::string(plain, 120).c_str()), Hex(std::string(cipher, 120).c_str()),
       Hex("76fc6ece0f4e1768cddf8853bb2d551b")},
  };
  int number = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "test case " << ++number);
    Bytes out(c.plain.size() + 1);
    uint8_t tag[kAeadTagSize];
    ASSERT_TRUE(PlatformAesGcmSeal(c.key.data(), c.nonce.data(), c.aad.data(), c.aad.size(), c.plain.data(),
                                   c.plain.size(), out.data(), tag));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.plain.size()), c.cipher);
    EXPECT_EQ(Bytes(tag, tag + kAeadTagSize), c.tag);
    Bytes opened(c.plain.size() + 1);
    EXPECT_TRUE(PlatformAesGcmOpen(c.key.data(), c.nonce.data(), c.aad.data(), c.aad.size(), c.cipher.data(),
                                   c.cipher.size(), c.tag.data(), opened.data()));
    EXPECT_EQ(Bytes(opened.begin(), opened.begin() + c.plain.size()), c.plain);
    Bytes badTag = c.tag;
    badTag[0] ^= 1;
    EXPECT_FALSE(PlatformAesGcmOpen(c.key.data(), c.nonce.data(), c.aad.data(), c.aad.size(), c.cipher.data(),
                                    c.cipher.size(), badTag.data(), opened.data()));
    Bytes otherAad = c.aad;
    otherAad.push_back(0);
    EXPECT_FALSE(PlatformAesGcmOpen(c.key.data(), c.nonce.data(), otherAad.data(), otherAad.size(),
                                    c.cipher.data(), c.cipher.size(), c.tag.data(), opened.data()));
  }
}

// RFC 5869's first case: the first block of its output is the expand step's one block.
TEST_F(PlatformCrypto, ExpandStepMatchesRfc5869) {
  Bytes prk = Hex("077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5");
  Bytes info = Hex("f0f1f2f3f4f5f6f7f8f9");
  uint8_t out[kMacSize];
  ASSERT_TRUE(ExpandKeyBlock(PlatformHmacSha256, prk.data(), prk.size(), info.data(), info.size(), out));
  EXPECT_EQ(Bytes(out, out + kMacSize),
            Hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"));
}

// The encrypted example of docs/wire.md, from the passphrase to the datagram's last byte,
// and opened again.
TEST_F(PlatformCrypto, WireExampleEncryptsToItsDocumentedBytes) {
  const char passphrase[] = "correct horse battery staple";
  uint8_t key[kSharedKeySize];
  ASSERT_TRUE(DeriveSharedKey(reinterpret_cast<const uint8_t*>(passphrase), std::strlen(passphrase), key));
  uint8_t clipKey[kAeadKeySize];
  ASSERT_TRUE(DeriveClipKey(PlatformHmacSha256, key, kSharedKeySize, clipKey));
  EXPECT_EQ(Bytes(clipKey, clipKey + kAeadKeySize),
            Hex("313f49b36340e98a5f551f8d955f7bec0ef226582c1bbd8fafe5547ed920d5c6"));

  Bytes text = Hex("486920e29c93");  // "Hi ✓"
  const uint8_t nonce[kAeadNonceSize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab,
                                         0xcd, 0xef, 0x10, 0x32, 0x54, 0x76};
  CipherSeal seal = {PlatformAesGcmSeal, clipKey, 1700000000000ull, nonce, 0};
  Bytes datagram(kLargestDatagram);
  datagram.resize(EncryptDatagram(datagram.data(), datagram.size(), text.data(), text.size(), seal));
  EXPECT_EQ(
      datagram,
      Hex("5b656e6372797074656420636c69703a20736574207468652073616d65205368617265644b657920696e205465737361"
          "6c6f72616e74682e696e6920746f20726561642069745d0054535831032a0000000068e5cf8b01000001234567"
          "89abcdef10325476f3d1dfd6bfa46833b3e0408a7d6a67ff008744e2144a"));

  static ReplayCache cache;
  static uint8_t opened[kLargestDatagram];
  size_t content = 0;
  EXPECT_EQ(OpenDatagram(datagram.data(), datagram.size(), PlatformAesGcmOpen, clipKey, 1700000001000ull,
                         &cache, opened, &content),
            kAuthAccepted);
  EXPECT_EQ(Bytes(opened, opened + content), Hex("00545358310106000000486920e29c93"));
}

TEST_F(PlatformCrypto, WithoutAesGcmNothingIsEncrypted) {
  StopPlatformCrypto();
  PlatformAesGcmAllowed = false;
  ASSERT_TRUE(StartPlatformCrypto());
  PlatformAesGcmAllowed = true;
  EXPECT_FALSE(PlatformHasAesGcm());
  uint8_t key[kAeadKeySize] = {};
  uint8_t nonce[kAeadNonceSize] = {};
  uint8_t out[4];
  uint8_t tag[kAeadTagSize];
  EXPECT_FALSE(PlatformAesGcmSeal(key, nonce, nullptr, 0, key, sizeof out, out, tag));
}

TEST_F(PlatformCrypto, RandomNoncesDiffer) {
  uint8_t first[kAuthNonceSize] = {};
  uint8_t second[kAuthNonceSize] = {};
  ASSERT_TRUE(PlatformRandom(first, sizeof first));
  ASSERT_TRUE(PlatformRandom(second, sizeof second));
  EXPECT_NE(Bytes(first, first + sizeof first), Bytes(second, second + sizeof second));
}

TEST(PlatformCryptoStopped, EveryCallFailsBeforeStart) {
  uint8_t out[kMacSize] = {};
  EXPECT_FALSE(PlatformHmacSha256(out, 1, out, 1, out));
  EXPECT_FALSE(PlatformRandom(out, 8));
  EXPECT_FALSE(DeriveSharedKey(out, 1, out));
}

}  // namespace
