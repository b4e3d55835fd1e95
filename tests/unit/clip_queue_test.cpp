#include "transfer/clip_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "transfer/clip_text.h"

namespace {

uint8_t* MakeClip(const void* bytes, uint32_t count) {
  uint8_t* clip = NewReceivedClip(count);
  if (count) std::memcpy(clip, bytes, count);
  SetClipCount(clip, count);
  return clip;
}

uint8_t* NumberedClip(uint32_t n) {
  return MakeClip(&n, sizeof n);
}

uint32_t NumberOf(const uint8_t* clip) {
  uint32_t n;
  std::memcpy(&n, clip, sizeof n);
  return n;
}

// Unlinks the oldest clip as a paste does; it is the caller's.
uint8_t* TakeOldestClip(int32_t* sender = nullptr) {
  uint8_t* clip = nullptr;
  int32_t from = 0;
  LockPendingClips();
  EXPECT_TRUE(PeekOldestClip(&clip, &from));
  RemoveOldestClip();
  UnlockPendingClips();
  if (sender) *sender = from;
  return clip;
}

// Takes the oldest clip off the queue; returns its number.
uint32_t TakeOldest(int32_t* sender = nullptr) {
  uint8_t* clip = TakeOldestClip(sender);
  uint32_t n = NumberOf(clip);
  FreeReceivedClip(clip);
  return n;
}

void Enqueue(uint32_t n, int32_t sender = 0) {
  LockPendingClips();
  ASSERT_TRUE(EnqueueClip(NumberedClip(n), sender));
  UnlockPendingClips();
}

int PoolBlockCount() {
  int blocks = 0;
  for (void* b = PendingClips.blocks; b; b = *static_cast<void**>(b)) ++blocks;
  return blocks;
}

class ClipQueue : public ::testing::Test {
 protected:
  void SetUp() override { ReleasePendingClips(); }
  void TearDown() override {
    ClipQueueAllocate = std::malloc;
    ReleasePendingClips();  // also releases clips a test left queued
  }
};

TEST_F(ClipQueue, ClipsComeOutInArrivalOrderWithTheirSenders) {
  uint8_t* none = nullptr;
  int32_t sender = 0;
  EXPECT_FALSE(PeekOldestClip(&none, &sender));
  Enqueue(1, 0);
  Enqueue(2, -1);
  Enqueue(3, 2);
  EXPECT_EQ(PendingClips.count, 3u);
  const int32_t expectedSenders[] = {0, -1, 2};
  for (uint32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(TakeOldest(&sender), n);
    EXPECT_EQ(sender, expectedSenders[n - 1]);
  }
  EXPECT_EQ(PendingClips.count, 0u);
  EXPECT_EQ(PendingClips.oldest, nullptr);
  EXPECT_EQ(PendingClips.newest, nullptr);
  EXPECT_FALSE(PeekOldestClip(&none, &sender));
}

// A clip taken off and put back is the next one out, with its sender, into an empty
// queue as into a full one (the bound does not refuse what was queued a moment ago);
// arrivals still join at the newest end.
TEST_F(ClipQueue, ClipReturnedToTheHeadIsTakenNext) {
  for (bool full : {false, true}) {
    ReleasePendingClips();
    uint32_t queued = full ? kMaxPendingClips : 1;
    int32_t from = full ? 7 : -1;  // a stranger's clip keeps its place in the strangers' share
    for (uint32_t n = 1; n <= queued; ++n) Enqueue(n, from);
    int32_t sender = 0;
    uint8_t* taken = TakeOldestClip(&sender);
    if (full) Enqueue(queued + 1, from);  // an arrival fills the room the paste made
    LockPendingClips();
    ASSERT_TRUE(ReturnClipToHead(taken, sender));
    if (!full) EnqueueClip(NumberedClip(2), 3);
    UnlockPendingClips();
    EXPECT_EQ(PendingClips.count, full ? kMaxPendingClips + 1 : 2u);
    EXPECT_EQ(PendingClips.strangers, full ? 0u : 1u);
    EXPECT_EQ(TakeOldest(&sender), 1u);
    EXPECT_EQ(sender, from);
    EXPECT_EQ(TakeOldest(&sender), 2u);
    EXPECT_EQ(PendingClips.oldest == nullptr, !full);
  }
}

TEST_F(ClipQueue, PoolGrowsByHalfAgainOnlyWhenFull) {
  for (uint32_t n = 0; n < 100; ++n) Enqueue(n);
  EXPECT_EQ(PendingClips.capacity, 100);
  EXPECT_EQ(PoolBlockCount(), 1);
  Enqueue(100);
  EXPECT_EQ(PendingClips.capacity, 251);  // a second block of 151
  EXPECT_EQ(PoolBlockCount(), 2);
  for (uint32_t n = 101; n < 252; ++n) Enqueue(n);
  EXPECT_EQ(PendingClips.capacity, 629);  // then 378
  EXPECT_EQ(PoolBlockCount(), 3);
  for (uint32_t n = 0; n < 252; ++n) ASSERT_EQ(TakeOldest(), n);
}

TEST_F(ClipQueue, GivenBackNodeIsReusedBeforeANeverUsedOne) {
  Enqueue(1);
  Enqueue(2);
  Enqueue(3);
  PendingClipNode* first = PendingClips.oldest;
  PendingClipNode* neverUsed = PendingClips.cursor;
  EXPECT_EQ(TakeOldest(), 1u);
  Enqueue(4);
  EXPECT_EQ(PendingClips.newest, first);
  EXPECT_EQ(PendingClips.cursor, neverUsed);
  for (uint32_t n = 2; n <= 4; ++n) EXPECT_EQ(TakeOldest(), n);
}

void* NoMemory(size_t) {
  return nullptr;
}

TEST_F(ClipQueue, WithoutMemoryForAPoolBlockTheClipStaysTheCallers) {
  for (uint32_t n = 0; n < 100; ++n) Enqueue(n);
  uint8_t* clip = NumberedClip(100);
  ClipQueueAllocate = NoMemory;
  EXPECT_EQ(NewReceivedClip(8), nullptr);
  LockPendingClips();
  EXPECT_FALSE(EnqueueClip(clip, 0));
  UnlockPendingClips();
  EXPECT_EQ(PendingClips.count, 100u);
  EXPECT_EQ(PendingClips.capacity, 100);
  ClipQueueAllocate = std::malloc;
  LockPendingClips();
  EXPECT_TRUE(EnqueueClip(clip, 0));  // the same clip, once memory is back
  UnlockPendingClips();
  for (uint32_t n = 0; n <= 100; ++n) ASSERT_EQ(TakeOldest(), n);
}

int Announced = 0, Refusals = 0;
void CountAnnouncement(const uint8_t*, int32_t) {
  ++Announced;
}
void CountRefusal() {
  ++Refusals;
}

// The queue holds at most 1,000 clips, of which clips from strangers (no friend's address)
// at most a tenth: beyond either an arrival is refused, announced as such and released; a
// paste makes room for one again. Strangers never take a friend's room.
TEST_F(ClipQueue, ArrivalsBeyondTheBoundAreRefusedUntilAPasteMakesRoom) {
  struct Case {
    const char* what;
    uint32_t friendsFirst;  // friends' clips queued before the run
    int32_t sender;         // the sender of the run
    uint32_t fit;           // clips of the run that fit
    bool friendFits;        // a friend's clip after the run
    bool fitsAfterPaste;    // one more of the run once the oldest clip was pasted
  } cases[] = {
      {"friends fill the queue", 0, 0, 1000, false, true},
      {"strangers fill their tenth", 0, -1, 100, true, true},
      {"strangers after 850 friends' clips", 850, -1, 100, true, false},  // a friend's clip was pasted
      {"strangers after 950 friends' clips", 950, -1, 50, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleasePendingClips();
    for (uint32_t n = 0; n < c.friendsFirst; ++n) Enqueue(n, 1);
    uint32_t liveBefore = LiveClipBlocks();
    const char payload[] = "clip";
    auto arrive = [&](int32_t sender) {
      return QueueAndAnnounceClip(MakeClip(payload, sizeof payload), sender, CountAnnouncement, CountRefusal);
    };
    Announced = Refusals = 0;
    for (uint32_t n = 0; n < c.fit; ++n) ASSERT_TRUE(arrive(c.sender));
    EXPECT_FALSE(arrive(c.sender));
    EXPECT_FALSE(arrive(c.sender));
    EXPECT_EQ(Announced, static_cast<int>(c.fit));
    EXPECT_EQ(Refusals, 2);
    EXPECT_EQ(PendingClips.count, c.friendsFirst + c.fit);
    EXPECT_EQ(LiveClipBlocks(), liveBefore + c.fit) << "a refused clip was kept";
    EXPECT_EQ(arrive(2), c.friendFits);
    FreeReceivedClip(TakeOldestClip());
    EXPECT_EQ(arrive(c.sender), c.fitsAfterPaste);
  }
}

// One thread receives while another pastes: every clip comes out once, in order.
TEST_F(ClipQueue, OneThreadEnqueuesWhileAnotherTakes) {
  const uint32_t kClips = 20000;
  std::thread receiver([&] {  // waits while the queue is full, so that every clip goes in
    for (uint32_t n = 0; n < kClips; ++n) {
      uint8_t* clip = NumberedClip(n);
      for (bool queued = false; !queued;) {
        LockPendingClips();
        queued = EnqueueClip(clip, -1);
        UnlockPendingClips();
        if (!queued) std::this_thread::yield();
      }
    }
  });
  std::vector<uint32_t> taken;
  while (taken.size() < kClips) {
    uint8_t* clip = nullptr;
    int32_t sender = 0;
    LockPendingClips();
    bool have = PeekOldestClip(&clip, &sender);
    if (have) RemoveOldestClip();
    UnlockPendingClips();
    if (!have) {
      std::this_thread::yield();
      continue;
    }
    taken.push_back(NumberOf(clip));
    FreeReceivedClip(clip);
  }
  receiver.join();
  for (uint32_t n = 0; n < kClips; ++n) ASSERT_EQ(taken[n], n);
  EXPECT_EQ(PendingClips.count, 0u);
}

// The clipboard needs a NUL at the end of CF_TEXT; a clip that holds one goes unchanged.
TEST(ClipboardText, AppendsANulOnlyWhenThePayloadHasNone) {
  struct Case {
    const char* bytes;
    uint32_t count;
    uint32_t size;
  } cases[] = {
      {"abc\0", 4, 4},   // as sent by a peer: unchanged
      {"abc", 3, 4},     // no NUL: one appended
      {"", 0, 1},        // empty datagram: an empty text
      {"a\0bc", 4, 4},   // bytes after the NUL travel along
      {"\0\0\0", 3, 3},  // an empty text with padding
  };
  for (const Case& c : cases) {
    uint8_t* clip = MakeClip(c.bytes, c.count);
    ASSERT_EQ(ClipboardTextSize(clip), c.size) << c.count;
    std::vector<uint8_t> block(c.size, 0xEE);
    CopyClipboardText(block.data(), clip);
    EXPECT_EQ(std::memcmp(block.data(), c.bytes, c.count), 0);
    if (c.size > c.count) {
      EXPECT_EQ(block[c.count], 0);
    }
    FreeReceivedClip(clip);
  }
}

}  // namespace
