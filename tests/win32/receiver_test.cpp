// The receiver: datagrams from a loopback socket into the pending-clip queue.
#include "transfer/receiver.h"

#include <atomic>
#include <cstdlib>

#include "base/platform_crypto.h"
#include "transfer/arrival_read.h"
#include "transfer/auth_record.h"
#include "transfer/paste.h"
#include "transfer/sockets.h"
#include "transfer_fixture.h"
#include "tray/notify.h"
#include "tray/tray_icon.h"

namespace {

class Receiver : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartPasting();
    ReleasePendingClips();
    ReceiveSocket = fixture::BoundUdpSocket(1, &port);
    ASSERT_NE(ReceiveSocket, INVALID_SOCKET);
    friendSocket = fixture::BoundUdpSocket(1, nullptr);
    fixture::SetFriends({{"Bob", fixture::Loopback(1), INVALID_SOCKET}});
  }
  void TearDown() override {
    AcceptFriendsOnly = false;
    SharedKeyStatus = kNoSharedKey;
    StopReceiverThread();
    ReceiveDatagram = ReadDatagramAndArrival;
    ClipQueueAllocate = std::malloc;
    closesocket(friendSocket);
    ReleasePendingClips();
    ReleaseFriendTable();
  }
  // Polls as the thread does until a datagram has been taken off the socket, at most 3 s.
  PollResult PollUntilTaken() {
    DWORD start = GetTickCount();
    PollResult result;
    while ((result = PollReceiveSocket(ReceiveSocket)) == kPollIdle && GetTickCount() - start < 3000)
      Sleep(1);
    return result;
  }
  uint16_t port = 0;
  SOCKET friendSocket = INVALID_SOCKET;
};

// One datagram per poll, each a clip of exactly its own size, from the friend at that address.
TEST_F(Receiver, TakesOneDatagramPerPoll) {
  fixture::SendTo(friendSocket, port, "0123456789");
  fixture::SendTo(friendSocket, port, std::string("abcdefghijklmnopqrs\0", 20));
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(PendingClips.count, 1u);
  EXPECT_EQ(ClipCount(PendingClips.newest->clip), 10u);
  EXPECT_EQ(PendingClips.newest->sender, 0);
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(PendingClips.count, 2u);
  EXPECT_EQ(ClipCount(PendingClips.newest->clip), 20u);
  EXPECT_EQ(fixture::OldestClip(), "0123456789");

  // The latest arrival is announced on the main thread.
  ASSERT_TRUE(WaitUntil([] {
    return std::wstring(NotificationText) ==
           L"You received text from Bob  (20 o)\n\"abcdefghijklmnopqrs ...\"";
  })) << "announced: "
      << std::string(NotificationText, NotificationText + wcslen(NotificationText));
}

// An empty datagram reports no pending bytes; it is taken all the same (as an empty
// clip) rather than stalling the ones behind it.
TEST_F(Receiver, EmptyDatagramDoesNotStallIntake) {
  fixture::SendTo(friendSocket, port, "");
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(ClipCount(PendingClips.newest->clip), 0u);
  fixture::SendTo(friendSocket, port, "after");
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(fixture::OldestClip(), "");
  EXPECT_EQ(ClipCount(PendingClips.newest->clip), 5u);
}

// A sender that never stops fills the queue to its bound; what comes beyond it is taken
// off the socket and refused, and the tip says how many; a paste makes room again.
TEST_F(Receiver, FullQueueRefusesArrivalsAndTheTipCountsThem) {
  for (uint32_t n = 0; n < kMaxPendingClips; ++n) fixture::EnqueueBytes(std::string("old\0", 4), 0);
  for (int n = 0; n < 2; ++n) {
    fixture::SendTo(friendSocket, port, "one too many");
    ASSERT_EQ(PollUntilTaken(), kPollDropped);
  }
  EXPECT_EQ(PendingClips.count, kMaxPendingClips);
  std::wstring tip;
  EXPECT_TRUE(WaitUntil([&] {
    return (tip = CurrentTrayTip()).rfind(L"Queue full: 2 clips refused\n", 0) == 0;
  })) << std::string(tip.begin(), tip.end());

  fixture::Paste(false);
  EXPECT_EQ(std::wstring(CurrentTrayTip()).find(L"Queue full"), std::wstring::npos);
  fixture::SendTo(friendSocket, port, "room again");
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(PendingClips.count, kMaxPendingClips);
  fixture::SendTo(friendSocket, port, "and full again");
  ASSERT_EQ(PollUntilTaken(), kPollDropped);
  EXPECT_TRUE(
      WaitUntil([&] { return (tip = CurrentTrayTip()).rfind(L"Queue full: 1 clip refused\n", 0) == 0; }));
}

TEST_F(Receiver, UnknownSourceIsQueuedAndAnnounced) {
  fixture::SetFriends({{"Far", fixture::Loopback(9), INVALID_SOCKET}});  // no row for 127.0.0.1
  fixture::SendTo(friendSocket, port, std::string("who\0", 4));
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(PendingClips.newest->sender, -1);
  EXPECT_TRUE(
      WaitUntil([] { return std::wstring(NotificationText) == L"You received text from an unknown user"; }));
}

std::atomic<int> AllocationsToFail{0};
void* FailingAllocate(size_t size) {
  return AllocationsToFail.fetch_sub(1) > 0 ? nullptr : std::malloc(size);
}

// Without memory for a clip the datagram is taken off the socket and dropped, so that
// the next one is received as itself.
TEST_F(Receiver, DatagramWithoutMemoryIsDropped) {
  AllocationsToFail = 1;
  ClipQueueAllocate = FailingAllocate;
  fixture::SendTo(friendSocket, port, "lost");
  EXPECT_EQ(PollUntilTaken(), kPollDropped);
  fixture::SendTo(friendSocket, port, "kept");
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(PendingClips.count, 1u);
  EXPECT_EQ(fixture::OldestClip(), "kept");
}

std::atomic<int> ReadsToFail{0};
int FailingRead(SOCKET s, char* buffer, int length, sockaddr_in* from, uint32_t* arrival) {
  if (ReadsToFail.fetch_sub(1) > 0) {
    WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return ReadDatagramAndArrival(s, buffer, length, from, arrival);
}

// A failed read does not end the thread: it polls on, takes the datagram at the next
// poll, and ends only when told to, closing the receive socket.
TEST_F(Receiver, ThreadOutlivesAFailedReadAndStopsWhenTold) {
  ReadsToFail = 1;
  ReceiveDatagram = FailingRead;
  StartReceiverThread();
  fixture::SendTo(friendSocket, port, "again");
  ASSERT_TRUE(WaitUntil([] {
    LockPendingClips();
    uint32_t count = PendingClips.count;
    UnlockPendingClips();
    return count == 1;
  }));
  EXPECT_LT(ReadsToFail.load(), 0);  // the first read did fail
  EXPECT_EQ(fixture::OldestClip(), "again");

  SOCKET closed = ReceiveSocket;
  StopReceiverThread();
  EXPECT_EQ(ReceiveSocket, INVALID_SOCKET);
  u_long pending = 0;
  EXPECT_NE(ioctlsocket(closed, FIONREAD, &pending), 0);
}

}  // namespace

namespace {

// The count of refused datagrams in the tip: the number that begins its last line.
uint32_t RefusalsInTip() {
  std::wstring tip = CurrentTrayTip();
  size_t line = tip.rfind(L'\n');
  std::wstring last = line == std::wstring::npos ? tip : tip.substr(line + 1);
  if (last.find(L" refused") == std::wstring::npos) return 0;
  return static_cast<uint32_t>(wcstoul(last.c_str(), nullptr, 10));
}

// With AcceptFrom=Friends a stranger's datagrams are taken off the socket and refused:
// not queued, not announced, counted in the tip.
TEST_F(Receiver, FriendsOnlyRefusesStrangersAndCountsThem) {
  AcceptFriendsOnly = true;
  fixture::SetFriends({{"Far", fixture::Loopback(9), INVALID_SOCKET}});  // no row for 127.0.0.1
  ASSERT_TRUE(WaitUntil([] { return true; }, 100));
  uint32_t before = RefusalsInTip();
  std::wstring announced = NotificationText;
  fixture::SendTo(friendSocket, port, "stranger");
  fixture::SendTo(friendSocket, port, "stranger again");
  EXPECT_EQ(PollUntilTaken(), kPollRefused);
  EXPECT_EQ(PollUntilTaken(), kPollRefused);
  EXPECT_EQ(PendingClips.count, 0u);
  ASSERT_TRUE(WaitUntil([&] { return RefusalsInTip() == before + 2; })) << "tip: " << CurrentTrayTip();
  EXPECT_NE(std::wstring(CurrentTrayTip()).find(L" clips from unknown senders refused"), std::wstring::npos);
  EXPECT_EQ(NotificationText, announced);  // nothing announced

  fixture::SetFriends({{"Bob", fixture::Loopback(1), INVALID_SOCKET}});
  fixture::SendTo(friendSocket, port, "friend");
  EXPECT_EQ(PollUntilTaken(), kPollQueued);
}

// With a shared key only a sealed, fresh, new datagram sent to this computer is taken, and
// it is queued without its record; a plain one, a replay, one naming another computer, and
// anything while the key could not be had are refused.
TEST_F(Receiver, SharedKeyTakesSealedDatagramsOnceAndQueuesThemUnsealed) {
  ASSERT_TRUE(StartPlatformCrypto());
  SharedKeyStatus = kSharedKeyReady;
  memset(SharedKey, 0x33, sizeof SharedKey);
  auto sealed = [](const char* text, size_t size, uint32_t recipient = 0) {
    uint8_t bytes[200];
    memcpy(bytes, text, size);
    uint8_t nonce[kAuthNonceSize];
    PlatformRandom(nonce, sizeof nonce);
    AuthSeal seal = {PlatformHmacSha256, SharedKey, kSharedKeySize, WallClockMs(), nonce, recipient};
    size_t n = SealDatagram(bytes, size, sizeof bytes, seal);
    return std::string(reinterpret_cast<char*>(bytes), n);
  };
  uint32_t before = RefusalsInTip();
  fixture::SendTo(friendSocket, port, std::string("plain\0", 6));
  EXPECT_EQ(PollUntilTaken(), kPollRefused);
  std::string first = sealed("Hi\0", 3);
  fixture::SendTo(friendSocket, port, first);
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(fixture::OldestClip(), std::string("Hi\0", 3));
  fixture::SendTo(friendSocket, port, first);
  EXPECT_EQ(PollUntilTaken(), kPollRefused);

  // The socket reports where each datagram arrived (127.0.0.1): one naming that address
  // is taken, one naming another computer is refused.
  ASSERT_TRUE(AskArrivalAddress(ReceiveSocket));
  fixture::SendTo(friendSocket, port, sealed("To me\0", 6, fixture::Loopback(1)));
  ASSERT_EQ(PollUntilTaken(), kPollQueued);
  EXPECT_EQ(PendingClips.newest->sender, 0);
  fixture::SendTo(friendSocket, port, sealed("To another\0", 11, fixture::Loopback(2)));
  EXPECT_EQ(PollUntilTaken(), kPollRefused);

  SharedKeyStatus = kSharedKeyFailed;
  fixture::SendTo(friendSocket, port, sealed("Ho\0", 3));
  EXPECT_EQ(PollUntilTaken(), kPollRefused);
  EXPECT_EQ(PendingClips.count, 2u);
  EXPECT_TRUE(WaitUntil([&] { return RefusalsInTip() == before + 4; })) << "tip: " << CurrentTrayTip();
}

}  // namespace
