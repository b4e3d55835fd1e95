// The receiver: datagrams from a loopback socket into the pending-clip queue.
#include "transfer/receiver.h"

#include <atomic>
#include <cstdlib>

#include "transfer_fixture.h"
#include "tray/notify.h"

namespace {

class Receiver : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartProgram();
    ReleasePendingClips();
    ReceiveSocket = fixture::BoundUdpSocket(1, &port);
    ASSERT_NE(ReceiveSocket, INVALID_SOCKET);
    friendSocket = fixture::BoundUdpSocket(1, nullptr);
    fixture::SetFriends({{"Bob", fixture::Loopback(1), INVALID_SOCKET}});
  }
  void TearDown() override {
    StopReceiverThread();
    ReceiveDatagram = recvfrom;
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
int WSAAPI FailingRead(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  if (ReadsToFail.fetch_sub(1) > 0) {
    WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return recvfrom(s, buffer, length, flags, from, fromLength);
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
