// The state the receiver thread shares with the main thread, under ThreadSanitizer: the
// pending-clip queue with pastes racing arrivals, and the hand-over of arrival texts,
// waiting counts and refusals.
// A data race, or the two locks taken in both orders anywhere in the program (TSan's
// lock-order graph), ends the program with a report and fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "transfer/clip_queue.h"
#include "tray/arrival_slot.h"
#include "tray/arrival_text.h"

#if !defined(__SANITIZE_THREAD__)
#error "these tests prove nothing without -fsanitize=thread"
#endif

namespace {

// Clip n: "#nnnnnn" and then n % 53 filler bytes, so that neighbouring clips and their
// arrival texts differ in length and a text mixed from two of them shows.
std::string PayloadOf(uint32_t n) {
  char head[16];
  std::snprintf(head, sizeof head, "#%06u", n);
  return head + std::string(n % 53, static_cast<char>('a' + n % 26));
}

uint8_t* ClipOf(uint32_t n) {
  std::string payload = PayloadOf(n);
  uint8_t* clip = NewReceivedClip(static_cast<uint32_t>(payload.size()));
  std::memcpy(clip, payload.data(), payload.size());
  SetClipCount(clip, static_cast<uint32_t>(payload.size()));
  return clip;
}

// The number a clip or a preview starts with, or -1 when it does not hold one whole.
template <typename Char>
int64_t NumberAt(const Char* text, size_t length) {
  if (length < 7 || text[0] != '#') return -1;
  int64_t n = 0;
  for (size_t i = 1; i < 7; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

const char* const kNames[] = {"Bob", "Alexandrina of the very long name"};
const char* NameOf(uint32_t n) {
  return kNames[n % 2];
}

// The request the receiver's announcements make; set and read by the receiver thread only.
RequestHandOverTake ArrivalRequest = nullptr;

void AnnounceToSlot(const uint8_t* clip, int32_t sender) {
  PutArrival(kNames[sender], clip, ArrivalRequest);
}

void RefuseToSlot() {
  PutRefusal(kRefusedQueueFull, ArrivalRequest);
}

void RefuseQuietly() {}

// The receiver's step, through the program's own protocol: the clip queued and its
// arrival handed over, both under the queue lock, the slot's lock inside it. While the
// queue is full the sender waits and sends again, so that every clip gets in.
void Arrive(uint32_t n, RequestHandOverTake request) {
  ArrivalRequest = request;
  while (!QueueAndAnnounceClip(ClipOf(n), static_cast<int32_t>(n % 2), AnnounceToSlot, RefuseQuietly))
    std::this_thread::yield();
}

// Reads the clip handed over (with the lock released, as the clipboard does) into the
// number *context points to: -2 when its bytes or sender were not those of any clip.
bool ReadClip(const uint8_t* clip, int32_t sender, void* context) {
  std::string bytes(reinterpret_cast<const char*>(clip), ClipCount(clip));
  int64_t n = NumberAt(bytes.data(), bytes.size());
  if (n < 0 || bytes != PayloadOf(static_cast<uint32_t>(n)) || sender != n % 2) n = -2;
  *static_cast<int64_t*>(context) = n;
  return true;
}

// The paste's steps, through the program's own protocol. Returns the clip's number, -1
// when the queue was empty, -2 when it was no longer the oldest at its removal or its
// bytes were not those of any clip.
int64_t Paste() {
  int64_t n = -1;
  HandOverResult result = HandOverOldestClip(ReadClip, &n);
  if (result == kNothingPending) return -1;
  return result == kHandedOver ? n : -2;
}

class ThreadRace : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleasePendingClips();
    HandOverSnapshot stale;
    TakeHandOver(&stale);
    liveBefore = LiveClipBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(PendingClips.count, 0u);
    EXPECT_EQ(LiveClipBlocks(), liveBefore) << "a clip block was not released";
    ReleasePendingClips();
  }
  uint32_t liveBefore = 0;
};

bool RequestNothing() {
  return true;
}

// Pastes racing arrivals: every clip comes out once, whole and in arrival order, while
// the pool grows and given-back nodes are reused under the other thread's feet.
TEST_F(ThreadRace, PastesRacingArrivalsTakeEveryClipOnceInOrder) {
  const uint32_t kClips = 20000;
  std::thread receiver([&] {
    for (uint32_t n = 0; n < kClips; ++n) {
      Arrive(n, RequestNothing);
      if (n % 1000 == 999) std::this_thread::yield();  // let the paste catch up at times
    }
  });
  std::vector<int64_t> wrong;
  int64_t next = 0;
  while (next < kClips) {
    int64_t n = Paste();
    if (n == -1) {
      std::this_thread::yield();
      continue;
    }
    if (n != next && wrong.size() < 10) wrong.push_back(n);
    ++next;
  }
  receiver.join();
  EXPECT_TRUE(wrong.empty()) << "first out of place: " << wrong[0];
  EXPECT_GE(PendingClips.capacity, 100);
}

// The "message queue" between the two threads: requests made, requests handled.
std::atomic<uint32_t> Requests{0};
bool RequestTake() {
  Requests++;
  return true;
}

// Arrivals handed over while the main thread takes them and pastes: every text taken is
// exactly the text of one arrival, never a mix; they come newest-so-far each time; one
// request is made per take; and once the receiver stops, the last text taken is that of
// the last arrival.
TEST_F(ThreadRace, ArrivalsReachTheMainThreadWholeAndTheLatestLast) {
  const uint32_t kArrivals = 5000;
  Requests = 0;
  std::atomic<bool> receiverDone{false};
  std::thread receiver([&] {
    for (uint32_t n = 0; n < kArrivals; ++n) Arrive(n, RequestTake);
    receiverDone = true;
  });

  std::vector<std::u16string> taken;
  uint32_t handled = 0;
  int64_t pasted = 0, misplacedPaste = -1;
  for (uint32_t turn = 1;; ++turn) {
    bool done = receiverDone.load();  // read first: whatever it published is seen below
    bool idle = true;
    if (handled < Requests.load()) {  // a WM_ARRIVAL to dispatch
      ++handled;
      HandOverSnapshot snapshot;
      TakeHandOver(&snapshot);
      if (snapshot.arrivalFresh) taken.push_back(snapshot.arrival);
      idle = false;
    }
    if (turn % 3 == 0 || done) {  // pastes now and then, as a user would
      int64_t n = Paste();
      if (n >= 0 || n == -2) {
        if (n != pasted && misplacedPaste < 0) misplacedPaste = n;
        ++pasted;
        idle = false;
      }
    }
    if (done && idle) break;
    if (idle) std::this_thread::yield();
  }
  receiver.join();

  EXPECT_EQ(pasted, kArrivals);
  EXPECT_EQ(misplacedPaste, -1);
  EXPECT_EQ(taken.size(), Requests.load()) << "a request went without its take, or the reverse";
  ASSERT_FALSE(taken.empty());
  int64_t previous = -1;
  for (const std::u16string& text : taken) {
    size_t preview = text.find(u'"');
    ASSERT_NE(preview, std::u16string::npos) << "no preview";
    int64_t n = NumberAt(text.data() + preview + 1, text.size() - preview - 1);
    ASSERT_GE(n, 0) << "no whole number in the preview";
    uint8_t* clip = ClipOf(static_cast<uint32_t>(n));
    char16_t expected[kArrivalTextSize];
    ComposeArrivalText(expected, NameOf(static_cast<uint32_t>(n)), clip);
    FreeReceivedClip(clip);
    ASSERT_EQ(text, std::u16string(expected)) << "a half-written text";
    ASSERT_GT(n, previous) << "an older arrival announced after a newer one";
    previous = n;
  }
  EXPECT_EQ(previous, kArrivals - 1) << "the latest arrival was never announced";
  HandOverSnapshot last;
  TakeHandOver(&last);
  EXPECT_FALSE(last.arrivalFresh) << "a take without a request";
  EXPECT_EQ(last.clipsWaiting, 0u) << "the count of waiting clips missed a paste";
}

// Refusals counted on the receiver thread while the main thread takes the slot whenever
// its message comes: at most one message is ever waiting, and once the last one is
// handled the count shown is the whole count.
std::atomic<bool> RefusalMessageWaiting{false};
std::atomic<int> RefusalMessagesPosted{0};
bool PostRefusalMessage() {
  if (RefusalMessageWaiting.exchange(true)) std::abort();  // a second message while one waits
  ++RefusalMessagesPosted;
  return true;
}

TEST(RefusalRace, TheLastMessageShowsTheWholeCount) {
  const uint32_t total = 20000;
  HandOverSnapshot snapshot;
  TakeHandOver(&snapshot);
  uint32_t before = snapshot.refused[kRefusedStranger];
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    for (uint32_t i = 0; i < total; ++i) PutRefusal(kRefusedStranger, PostRefusalMessage);
    done = true;
  });
  uint32_t shown = before;
  for (;;) {
    bool finished = done.load();
    if (RefusalMessageWaiting.exchange(false)) {
      TakeHandOver(&snapshot);
      EXPECT_GE(snapshot.refused[kRefusedStranger], shown);
      shown = snapshot.refused[kRefusedStranger];
    } else if (finished) {
      break;
    }
  }
  receiver.join();
  EXPECT_EQ(shown, before + total);
  EXPECT_GE(RefusalMessagesPosted.load(), 1);
}

// Refusals of a full queue counted on the receiver thread while the main thread takes the
// requests and reads the counts: each request is taken without an arrival text, the count
// only grows, and it ends at the number refused. The first paste starts it again; pastes
// then take every queued clip.
TEST_F(ThreadRace, RefusalsAreCountedWhileTheMainThreadReadsThem) {
  for (uint32_t n = 0; n < kMaxPendingClips; ++n) Arrive(n, RequestNothing);
  HandOverSnapshot snapshot;
  TakeHandOver(&snapshot);
  EXPECT_EQ(snapshot.clipsWaiting, kMaxPendingClips);
  const uint32_t kRefused = 3000;
  Requests = 0;
  std::atomic<bool> receiverDone{false};
  std::thread receiver([&] {
    ArrivalRequest = RequestTake;
    for (uint32_t n = 0; n < kRefused; ++n)
      QueueAndAnnounceClip(ClipOf(kMaxPendingClips + n), 0, AnnounceToSlot, RefuseToSlot);
    receiverDone = true;
  });
  uint32_t handled = 0, seen = 0, fresh = 0;
  bool shrank = false;
  for (;;) {
    bool done = receiverDone.load();
    if (handled < Requests.load()) {
      ++handled;
      TakeHandOver(&snapshot);
      if (snapshot.arrivalFresh) ++fresh;
    }
    PeekHandOverCounts(&snapshot);
    shrank |= snapshot.refused[kRefusedQueueFull] < seen;
    seen = snapshot.refused[kRefusedQueueFull];
    if (done && handled == Requests.load()) break;
  }
  receiver.join();
  EXPECT_EQ(fresh, 0u) << "a refusal brought an arrival text";
  EXPECT_FALSE(shrank);
  EXPECT_EQ(seen, kRefused);
  ASSERT_EQ(Paste(), 0);
  PeekHandOverCounts(&snapshot);
  EXPECT_EQ(snapshot.refused[kRefusedQueueFull], 0u) << "a paste made room";
  EXPECT_EQ(snapshot.clipsWaiting, kMaxPendingClips - 1);
  for (int64_t n = 1; n < kMaxPendingClips; ++n) ASSERT_EQ(Paste(), n);
}

}  // namespace
