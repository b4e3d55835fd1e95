// Receipts with a fake clock: the sender's resend schedule and its end, which receipts
// confirm a clip, what the user is told, the receiver's memory of requests and its
// answers, the receipt's bytes and the limits on where and how often it goes.
#include "transfer/receipt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transfer/receipt_wait.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const uint8_t kId[kRequestIdSize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const uint8_t kOtherId[kRequestIdSize] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEE};
const uint32_t kBob = 0xC0A80115;  // 192.168.1.21
const uint16_t kPort = 17891;
const uint64_t kStart = 1000;

bool StandInMac(const uint8_t* key, size_t keySize, const uint8_t* bytes, size_t size, uint8_t* tag) {
  uint64_t state = 14695981039346656037ull;
  for (size_t i = 0; i < keySize; ++i) state = (state ^ key[i]) * 1099511628211ull;
  for (size_t i = 0; i < size; ++i) state = (state ^ bytes[i]) * 1099511628211ull;
  for (size_t i = 0; i < kMacSize; ++i) {
    state = (state ^ i) * 1099511628211ull;
    tag[i] = static_cast<uint8_t>(state >> 56);
  }
  return true;
}
const uint8_t kKey[] = "0123456789abcdef0123456789abcdef";
const uint8_t kOtherKey[] = "0123456789abcdef0123456789abcdeX";

// One clip waits from kStart: the steps due at each moment, the last one giving up.
TEST(ReceiptWait, ResendsOnScheduleThenGivesUp) {
  static ReceiptWaits waits;
  const uint8_t datagram[] = {'H', 'i', 0};
  ASSERT_TRUE(StartReceiptWait(&waits, kId, 2, kBob, kPort, datagram, sizeof datagram, true, kStart));
  struct Step {
    uint64_t at;
    WaitStep step;
    uint32_t nextIn;  // from then, once the step was taken
  } steps[] = {
      {kStart + 249, kWaitNothingDue, 1},  {kStart + 250, kWaitResend, 500},
      {kStart + 749, kWaitNothingDue, 1},  {kStart + 750, kWaitResend, 1000},
      {kStart + 1749, kWaitNothingDue, 1}, {kStart + 1760, kWaitResend, 750},  // a late timer shifts the rest
      {kStart + 2509, kWaitNothingDue, 1}, {kStart + 2510, kWaitGiveUp, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at - kStart);
    DueWait due = NextDueWait(&waits, s.at);
    EXPECT_EQ(due.step, s.step);
    if (s.step != kWaitNothingDue) {
      EXPECT_EQ(due.friendIndex, 2);
    }
    if (s.step == kWaitResend) {
      EXPECT_EQ(Bytes(due.datagram, due.datagram + due.size), Bytes({'H', 'i', 0}));
    }
    if (s.step != kWaitGiveUp) {
      EXPECT_EQ(NextDueWait(&waits, s.at).step, kWaitNothingDue);
      uint32_t in = 0;
      ASSERT_TRUE(NextDueIn(&waits, s.at, &in));
      EXPECT_EQ(in, s.nextIn);
    }
  }
  uint32_t in = 0;
  EXPECT_FALSE(NextDueIn(&waits, kStart + 5000, &in));
  EXPECT_EQ(TakeReceipt(&waits, kId, kBob, kPort, kStart + 2600).friendIndex, -1) << "too late";
}

// A friend that never answered gets no copies (an older version would paste each): the
// clip waits as long, then counts as not confirmed.
TEST(ReceiptWait, NoResendsWithoutLeave) {
  static ReceiptWaits waits;
  const uint8_t datagram[] = {'H', 'i', 0};
  ASSERT_TRUE(StartReceiptWait(&waits, kId, 1, kBob, kPort, datagram, sizeof datagram, false, kStart));
  EXPECT_EQ(kReceiptWaitMs, 2500u);
  for (uint64_t at : {kStart + 250, kStart + 1750, kStart + 2499})
    EXPECT_EQ(NextDueWait(&waits, at).step, kWaitNothingDue) << at;
  DueWait due = NextDueWait(&waits, kStart + 2500);
  EXPECT_EQ(due.step, kWaitGiveUp);
  EXPECT_EQ(due.friendIndex, 1);
}

// Only the receipt with the clip's id, from the friend's address and port, confirms it,
// once; the wait then ends.
TEST(ReceiptWait, OnlyTheFriendsReceiptConfirms) {
  static ReceiptWaits waits;
  const uint8_t datagram[] = {'x', 0};
  ASSERT_TRUE(StartReceiptWait(&waits, kId, 0, kBob, kPort, datagram, sizeof datagram, true, kStart));
  struct Case {
    const char* what;
    const uint8_t* id;
    uint32_t address;
    uint16_t port;
    int32_t friendIndex;
  } cases[] = {
      {"another id", kOtherId, kBob, kPort, -1},       {"from another address", kId, kBob + 1, kPort, -1},
      {"from another port", kId, kBob, kPort + 1, -1}, {"the friend's", kId, kBob, kPort, 0},
      {"the same again", kId, kBob, kPort, -1},
  };
  for (const Case& c : cases) {
    Confirmation confirmed = TakeReceipt(&waits, c.id, c.address, c.port, kStart + 40);
    EXPECT_EQ(confirmed.friendIndex, c.friendIndex) << c.what;
    if (c.friendIndex >= 0) {
      EXPECT_EQ(confirmed.elapsedMs, 40u);
    }
  }
  EXPECT_EQ(NextDueWait(&waits, kStart + 10000).step, kWaitNothingDue);
}

TEST(ReceiptWait, BoundedAndReleased) {
  static ReceiptWaits waits;
  const uint8_t datagram[] = {'x', 0};
  for (size_t i = 0; i < kReceiptWaitCapacity; ++i)
    ASSERT_TRUE(StartReceiptWait(&waits, kId, 0, kBob, kPort, datagram, sizeof datagram, true, kStart));
  EXPECT_FALSE(StartReceiptWait(&waits, kId, 0, kBob, kPort, datagram, sizeof datagram, true, kStart));
  ReleaseReceiptWaits(&waits);
  uint32_t in = 0;
  EXPECT_FALSE(NextDueIn(&waits, kStart, &in));
  EXPECT_TRUE(StartReceiptWait(&waits, kId, 0, kBob, kPort, datagram, sizeof datagram, true, kStart));
  ReleaseReceiptWaits(&waits);
}

// What the user is told of each clip that was not confirmed, as the run goes on.
TEST(ReceiptWait, TheUserIsToldOfSilenceOnceAndOfEachLossAfterAReceipt) {
  struct Event {
    bool confirmed;
    SilenceNotice notice;
  } run[] = {
      {false, kSilenceNeverAnswered},  // an older version, or unreachable: said once
      {false, kSilenceQuiet},         {false, kSilenceQuiet},
      {true, kSilenceQuiet},                                      // it answers after all
      {false, kSilenceNoAnswer},      {false, kSilenceNoAnswer},  // each loss from now on
      {true, kSilenceQuiet},          {false, kSilenceNoAnswer},
  };
  ReceiptHistory reach = {};
  for (size_t i = 0; i < sizeof run / sizeof run[0]; ++i) {
    if (run[i].confirmed) {
      NoteConfirmed(&reach);
    } else {
      EXPECT_EQ(NoteUnconfirmed(&reach), run[i].notice) << i;
    }
  }
}

// The receiver's decision, from the intake's verdict and its memory of requests.
TEST(Receipt, ReceiverAnswersEachRequestAndQueuesItOnce) {
  static TakenRequests taken;
  std::memset(&taken, 0, sizeof taken);
  RememberRequest(&taken, kId, kBob, 50000, kStart);
  struct Case {
    const char* what;
    AuthVerdict verdict;
    bool hasId;
    const uint8_t* id;
    uint32_t address;
    uint16_t port;
    uint64_t at;
    RequestAction action;
  } cases[] = {
      {"no request", kAuthAccepted, false, kId, kBob, 50000, kStart, kRequestQueue},
      {"a new request", kAuthAccepted, true, kOtherId, kBob, 50000, kStart, kRequestQueueAndAnswer},
      {"a resend", kAuthAccepted, true, kId, kBob, 50000, kStart + 1750, kRequestAnswerAgain},
      {"a keyed resend (its nonce seen)", kAuthReplayed, true, kId, kBob, 50000, kStart + 250,
       kRequestAnswerAgain},
      {"a replay from elsewhere", kAuthReplayed, true, kId, kBob + 1, 50000, kStart, kRequestRefuse},
      {"a replay to another port", kAuthReplayed, true, kId, kBob, 50001, kStart, kRequestRefuse},
      {"a replay without a request", kAuthReplayed, false, kId, kBob, 50000, kStart, kRequestRefuse},
      {"the same id from elsewhere: another clip", kAuthAccepted, true, kId, kBob + 1, 50000, kStart,
       kRequestQueueAndAnswer},
      {"a stranger with AcceptFrom=Friends", kAuthNotFriend, true, kId, kBob, 50000, kStart, kRequestRefuse},
      {"a bad tag", kAuthBadTag, true, kId, kBob, 50000, kStart, kRequestRefuse},
      {"a resend after the memory lapsed", kAuthAccepted, true, kId, kBob, 50000,
       kStart + kTakenRequestMs + 1, kRequestQueueAndAnswer},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideRequest(&taken, c.verdict, c.hasId, c.id, c.address, c.port, c.at), c.action) << c.what;
}

// Full, the memory forgets the oldest request first.
TEST(Receipt, RequestMemoryIsBounded) {
  static TakenRequests taken;
  std::memset(&taken, 0, sizeof taken);
  uint8_t id[kRequestIdSize] = {};
  for (uint32_t i = 0; i <= kTakenRequestCapacity; ++i) {
    std::memcpy(id, &i, sizeof i);
    RememberRequest(&taken, id, kBob, 50000, kStart + i);
  }
  uint32_t first = 0, second = 1, last = kTakenRequestCapacity;
  uint64_t now = kStart + kTakenRequestCapacity;
  std::memcpy(id, &first, sizeof first);
  EXPECT_FALSE(KnownRequest(&taken, id, kBob, 50000, now));
  std::memcpy(id, &second, sizeof second);
  EXPECT_TRUE(KnownRequest(&taken, id, kBob, 50000, now));
  std::memcpy(id, &last, sizeof last);
  EXPECT_TRUE(KnownRequest(&taken, id, kBob, 50000, now));
}

// The receipt's bytes, with and without a key, and every receipt that must not count.
TEST(Receipt, ReceiptBytesAndTheirCheck) {
  uint8_t plain[kKeyedReceiptSize], keyed[kKeyedReceiptSize], id[kRequestIdSize];
  ASSERT_EQ(BuildReceipt(plain, kId, nullptr, nullptr, 0), kReceiptSize);
  EXPECT_EQ(Bytes(plain, plain + kReceiptSize),
            Bytes({0x00, 0x54, 0x53, 0x52, 0x31, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
  ASSERT_EQ(BuildReceipt(keyed, kId, StandInMac, kKey, 32), kKeyedReceiptSize);
  EXPECT_EQ(Bytes(keyed, keyed + kReceiptSize), Bytes(plain, plain + kReceiptSize));
  Bytes flipped(keyed, keyed + kKeyedReceiptSize);
  flipped[kKeyedReceiptSize - 1] ^= 1;
  struct Case {
    const char* what;
    Bytes bytes;
    MacFunction mac;
    const uint8_t* key;
    bool read;
  } cases[] = {
      {"plain, keyless", Bytes(plain, plain + kReceiptSize), nullptr, nullptr, true},
      {"keyed, with the key", Bytes(keyed, keyed + kKeyedReceiptSize), StandInMac, kKey, true},
      {"keyed, another key", Bytes(keyed, keyed + kKeyedReceiptSize), StandInMac, kOtherKey, false},
      {"plain, with a key: no tag", Bytes(plain, plain + kReceiptSize), StandInMac, kKey, false},
      {"keyed, keyless: not the form expected", Bytes(keyed, keyed + kKeyedReceiptSize), nullptr, nullptr,
       false},
      {"a flipped tag", flipped, StandInMac, kKey, false},
      {"cut short", Bytes(plain, plain + kReceiptSize - 1), nullptr, nullptr, false},
      {"a clip", Bytes({'H', 'i', 0, 'T', 'S', 'R', '1', 1, 2, 3, 4, 5, 6}), nullptr, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadReceipt(c.bytes.data(), c.bytes.size(), c.mac, c.key, 32, id), c.read) << c.what;
  EXPECT_TRUE(LooksLikeReceipt(plain, kReceiptSize));
  EXPECT_FALSE(LooksLikeReceipt(plain, 4));
}

// The smallest requests: an empty text with its request, keyless and sealed, each no
// smaller than its receipt.
TEST(Receipt, ReceiptIsNeverLargerThanItsRequest) {
  EXPECT_GE(1 + kExtensionMagicSize + kRequestRecordSize, kReceiptSize);
  EXPECT_GE(1 + kExtensionMagicSize + 9 + kRequestRecordSize + kAuthRecordSize, kKeyedReceiptSize);
}

TEST(Receipt, RequestRecordFoundOnlyInAWellFormedExtension) {
  uint8_t id[kRequestIdSize];
  const std::string request = std::string("Hi\0TSX1\x05\x08\0\0\0", 12) + std::string(kId, kId + 8);
  EXPECT_TRUE(FindRequestId(reinterpret_cast<const uint8_t*>(request.data()), request.size(), id));
  EXPECT_EQ(Bytes(id, id + 8), Bytes(kId, kId + 8));
  struct Case {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"cut", request.substr(0, request.size() - 1)},
      {"seven bytes", std::string("Hi\0TSX1\x05\x07\0\0\0", 12) + std::string(kId, kId + 7)},
      {"no magic", std::string("Hi\0TSX2\x05\x08\0\0\0", 12) + std::string(kId, kId + 8)},
      {"none", std::string("Hi\0", 3)},
  };
  for (const Case& c : refused)
    EXPECT_FALSE(FindRequestId(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), id))
        << c.what;
}

// A request goes when it costs nothing else; otherwise the clip goes as without receipts.
TEST(Receipt, RequestGoesOnlyWhenItCostsNothingElse) {
  uint8_t tail[kRequestRecordSize];
  PutRequestRecord(tail, kId);
  const std::string ansi = "?";
  struct Case {
    size_t utf8Length;
    bool asked;
    bool withRecords;
  } cases[] = {
      {2, true, true},
      {kLargestDatagram - kUtf8DatagramOverhead - 1 - kRequestRecordSize, true, true},
      {kLargestDatagram - kUtf8DatagramOverhead - 1 - kRequestRecordSize + 1, false, true},
      {kLargestDatagram, true, false},  // too large with its UTF-8 either way: ANSI alone, asked
  };
  for (const Case& c : cases) {
    std::string utf8 = "\xC3\xA9" + std::string(c.utf8Length - 2, 'u');
    OutgoingText text = {};
    text.ansi = reinterpret_cast<const uint8_t*>(ansi.data());
    text.ansiLength = 1;
    text.utf8 = reinterpret_cast<const uint8_t*>(utf8.data());
    text.utf8Length = utf8.size();
    text.tail = tail;
    text.tailLength = sizeof tail;
    bool asked = false;
    ClipLayout layout = PlanAskingReceipt(&text, kLargestDatagram, &asked);
    EXPECT_TRUE(layout.fits) << c.utf8Length;
    EXPECT_EQ(asked, c.asked) << c.utf8Length;
    EXPECT_EQ(layout.withRecords, c.withRecords) << c.utf8Length;
    EXPECT_EQ(text.tailLength, c.asked ? sizeof tail : 0) << c.utf8Length;
  }
}

TEST(Receipt, BudgetAndDestinations) {
  ReceiptBudget budget;
  FillReceiptBudget(&budget, kStart);
  for (uint32_t i = 0; i < kReceiptBurst; ++i) ASSERT_TRUE(SpendReceipt(&budget, kStart));
  EXPECT_FALSE(SpendReceipt(&budget, kStart + 61));
  EXPECT_TRUE(SpendReceipt(&budget, kStart + 62));
  EXPECT_FALSE(SpendReceipt(&budget, kStart + 62));
  EXPECT_TRUE(SpendReceipt(&budget, kStart + 124));
  struct Case {
    uint32_t address;
    uint16_t port;
    bool allowed;
  } cases[] = {
      {kBob, 50000, true},        {kBob, kPort, false},  // a receiving port
      {kBob, 0, false},           {0, 50000, false},
      {0xFFFFFFFF, 50000, false}, {0xE0000001, 50000, false},  // multicast
      {0xEFFFFFFF, 50000, false}, {0x7F000001, 50000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReceiptDestinationAllowed(c.address, c.port, kPort), c.allowed)
        << std::hex << c.address << ":" << c.port;
}

}  // namespace
