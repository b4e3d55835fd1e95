// The receiver: datagrams from a loopback socket into the pending-clip queue.
#include "transfer/receiver.h"

#include <process.h>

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
    u_long nonBlocking = 1;  // as the thread's WSAEventSelect leaves it
    ASSERT_EQ(ioctlsocket(ReceiveSocket, FIONBIO, &nonBlocking), 0);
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
  // Drains as the thread does until count datagrams have been taken off the socket, at
  // most 3 s; the reports added up.
  DrainReport DrainUntilTaken(uint32_t count) {
    DrainReport total = {0, 0, 0, 0, 0, false, false};
    DWORD start = GetTickCount();
    while (total.taken < count && GetTickCount() - start < 3000) {
      DrainReport report = DrainReceiveSocket(ReceiveSocket);
      total.taken += report.taken;
      total.queued += report.queued;
      total.refused += report.refused;
      total.lost += report.lost;
      total.copies += report.copies;
      if (total.taken < count) Sleep(1);
    }
    return total;
  }
  uint16_t port = 0;
  SOCKET friendSocket = INVALID_SOCKET;
};

// Whether the socket has a datagram to read, waiting up to 3 s.
bool Readable(SOCKET socket) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait = {3, 0};
  return select(0, &readable, nullptr, nullptr, &wait) == 1;
}

// One drain takes every pending datagram, each a clip of exactly its own size (an empty
// one too), from the friend at that address, and the latest is announced.
TEST_F(Receiver, OneDrainTakesEveryPendingDatagram) {
  fixture::SendTo(friendSocket, port, "0123456789");
  fixture::SendTo(friendSocket, port, "");
  fixture::SendTo(friendSocket, port, std::string("abcdefghijklmnopqrs\0", 20));
  ASSERT_TRUE(Readable(ReceiveSocket));
  DrainReport report = DrainReceiveSocket(ReceiveSocket);
  EXPECT_EQ(report.taken, 3u);
  EXPECT_EQ(report.queued, 3u);
  EXPECT_FALSE(report.readFailed);
  ASSERT_EQ(PendingClips.count, 3u);
  EXPECT_EQ(fixture::OldestClip(), "0123456789");
  EXPECT_EQ(ClipCount(PendingClips.oldest->newer->clip), 0u);
  EXPECT_EQ(ClipCount(PendingClips.newest->clip), 20u);
  EXPECT_EQ(PendingClips.newest->sender, 0);
  EXPECT_EQ(DrainReceiveSocket(ReceiveSocket).taken, 0u) << "an empty socket reads nothing";

  ASSERT_TRUE(WaitUntil([] {
    return std::wstring(NotificationText) ==
           L"You received text from Bob  (20 o)\n\"abcdefghijklmnopqrs ...\"";
  })) << "announced: "
      << std::string(NotificationText, NotificationText + wcslen(NotificationText));
}

// A sender that never stops fills the queue to its bound; what comes beyond it is taken
// off the socket and refused, and the tip says how many; a paste makes room again.
TEST_F(Receiver, FullQueueRefusesArrivalsAndTheTipCountsThem) {
  for (uint32_t n = 0; n < kMaxPendingClips; ++n) fixture::EnqueueBytes(std::string("old\0", 4), 0);
  fixture::SendTo(friendSocket, port, "one too many");
  fixture::SendTo(friendSocket, port, "two too many");
  EXPECT_EQ(DrainUntilTaken(2).lost, 2u);
  EXPECT_EQ(PendingClips.count, kMaxPendingClips);
  std::wstring tip;
  EXPECT_TRUE(WaitUntil([&] {
    return (tip = CurrentTrayTip()).rfind(L"Queue full: 2 clips refused\n", 0) == 0;
  })) << std::string(tip.begin(), tip.end());

  fixture::Paste(false);
  EXPECT_EQ(std::wstring(CurrentTrayTip()).find(L"Queue full"), std::wstring::npos);
  fixture::SendTo(friendSocket, port, "room again");
  EXPECT_EQ(DrainUntilTaken(1).queued, 1u);
  EXPECT_EQ(PendingClips.count, kMaxPendingClips);
  fixture::SendTo(friendSocket, port, "and full again");
  EXPECT_EQ(DrainUntilTaken(1).lost, 1u);
  EXPECT_TRUE(
      WaitUntil([&] { return (tip = CurrentTrayTip()).rfind(L"Queue full: 1 clip refused\n", 0) == 0; }));
}

TEST_F(Receiver, UnknownSourceIsQueuedAndAnnounced) {
  fixture::SetFriends({{"Far", fixture::Loopback(9), INVALID_SOCKET}});  // no row for 127.0.0.1
  fixture::SendTo(friendSocket, port, std::string("who\0", 4));
  ASSERT_EQ(DrainUntilTaken(1).queued, 1u);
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
  EXPECT_EQ(DrainUntilTaken(1).lost, 1u);
  fixture::SendTo(friendSocket, port, "kept");
  ASSERT_EQ(DrainUntilTaken(1).queued, 1u);
  EXPECT_EQ(PendingClips.count, 1u);
  EXPECT_EQ(fixture::OldestClip(), "kept");
}

std::atomic<int> ReadsToFail{0};
std::atomic<int> Reads{0};
int CountedRead(SOCKET s, char* buffer, int length, sockaddr_in* from, uint32_t* arrival) {
  ++Reads;
  if (ReadsToFail.fetch_sub(1) > 0) {
    WSASetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return ReadDatagramAndArrival(s, buffer, length, from, arrival);
}

uint32_t QueuedClips() {
  LockPendingClips();
  uint32_t count = PendingClips.count;
  UnlockPendingClips();
  return count;
}

// The thread waits for the socket: while nothing arrives it reads nothing at all; a
// datagram wakes it at once. A failed read does not end it: it reads again and takes the
// datagram. It ends only when told to, closing the receive socket.
TEST_F(Receiver, ThreadSleepsUntilADatagramComesAndOutlivesAFailedRead) {
  ReadsToFail = 0;
  Reads = 0;
  ReceiveDatagram = CountedRead;
  StartReceiverThread();
  ASSERT_TRUE(WaitUntil([] { return Reads.load() >= 1; }));  // the first drain finds nothing
  int idleReads = Reads.load();
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Reads.load(), idleReads) << "the thread woke while nothing arrived";

  DWORD sent = GetTickCount();
  fixture::SendTo(friendSocket, port, "now");
  ASSERT_TRUE(WaitUntil([] { return QueuedClips() == 1; }));
  EXPECT_LT(GetTickCount() - sent, 1000u);

  ReadsToFail = 1;
  fixture::SendTo(friendSocket, port, "again");
  ASSERT_TRUE(WaitUntil([] { return QueuedClips() == 2; }));
  EXPECT_LT(ReadsToFail.load(), 0);  // a read did fail
  EXPECT_EQ(fixture::OldestClip(), "now");

  SOCKET closed = ReceiveSocket;
  StopReceiverThread();
  EXPECT_EQ(ReceiveSocket, INVALID_SOCKET);
  u_long pending = 0;
  EXPECT_NE(ioctlsocket(closed, FIONREAD, &pending), 0);
}

struct Flood {
  SOCKET from;
  uint16_t port;
  std::atomic<bool> stop;
};

unsigned __stdcall SendUntilStopped(void* context) {
  auto* flood = static_cast<Flood*>(context);
  const std::string datagram(200, 'f');
  while (!flood->stop.load()) fixture::SendTo(flood->from, flood->port, datagram);
  return 0;
}

unsigned __stdcall StopReceiver(void*) {
  StopReceiverThread();
  return 0;
}

// A flood that never lets the socket run empty does not hold up the exit.
TEST_F(Receiver, ThreadStopsPromptlyDuringAFlood) {
  StartReceiverThread();
  Flood flood = {friendSocket, port, {false}};
  HANDLE sender = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SendUntilStopped, &flood, 0, nullptr));
  ASSERT_TRUE(WaitUntil([] { return QueuedClips() >= 500; }));
  HANDLE stopper = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StopReceiver, nullptr, 0, nullptr));
  EXPECT_EQ(WaitForSingleObject(stopper, 3000), WAIT_OBJECT_0) << "the stop waited for the flood to end";
  flood.stop = true;
  WaitForSingleObject(sender, INFINITE);
  WaitForSingleObject(stopper, INFINITE);
  CloseHandle(sender);
  CloseHandle(stopper);
}

}  // namespace

namespace {

// The count of clips refused for the reason the label names, from the tip: the number
// that begins its line ("2 clips refused: wrong shared key") or its item ("Clips refused:
// 2 wrong shared key, 1 replayed").
uint32_t RefusedInTip(const wchar_t* label) {
  std::wstring tip = CurrentTrayTip();
  size_t at = tip.find(label);
  if (at == std::wstring::npos) return 0;
  size_t line = tip.rfind(L'\n', at);
  size_t start = line == std::wstring::npos ? 0 : line + 1;
  size_t item = tip.rfind(L", ", at);
  if (item != std::wstring::npos && item >= start) start = item + 2;
  if (tip.compare(start, 15, L"Clips refused: ") == 0) start += 15;
  return static_cast<uint32_t>(wcstoul(tip.c_str() + start, nullptr, 10));
}

// With AcceptFrom=Friends a stranger's datagrams are taken off the socket and refused:
// not queued, not announced, counted in the tip as from unknown senders.
TEST_F(Receiver, FriendsOnlyRefusesStrangersAndCountsThem) {
  AcceptFriendsOnly = true;
  fixture::SetFriends({{"Far", fixture::Loopback(9), INVALID_SOCKET}});  // no row for 127.0.0.1
  fixture::PumpPending();
  uint32_t before = RefusedInTip(L"unknown sender");
  std::wstring announced = NotificationText;
  fixture::SendTo(friendSocket, port, "stranger");
  fixture::SendTo(friendSocket, port, "stranger again");
  EXPECT_EQ(DrainUntilTaken(2).refused, 2u);
  EXPECT_EQ(PendingClips.count, 0u);
  ASSERT_TRUE(WaitUntil([&] { return RefusedInTip(L"unknown sender") == before + 2; }))
      << "tip: " << CurrentTrayTip();
  EXPECT_EQ(NotificationText, announced);  // nothing announced

  fixture::SetFriends({{"Bob", fixture::Loopback(1), INVALID_SOCKET}});
  fixture::SendTo(friendSocket, port, "friend");
  EXPECT_EQ(DrainUntilTaken(1).queued, 1u);
}

// A clip that asks for a receipt is queued and answered to its source; the same datagram
// again (a resend) is answered again and not queued a second time; a receipt sent to the
// receiving port is never a clip.
TEST_F(Receiver, AnswersRequestsAndQueuesACopyOnce) {
  const std::string request = std::string("asks\0TSX1\x05\x08\0\0\0", 14) + "12345678";
  for (int copy = 0; copy < 2; ++copy) {
    fixture::SendTo(friendSocket, port, request);
    DrainReport report = DrainUntilTaken(1);
    EXPECT_EQ(report.queued, copy == 0 ? 1u : 0u) << copy;
    EXPECT_EQ(report.copies, copy == 0 ? 0u : 1u) << copy;
    std::string receipt;
    ASSERT_TRUE(fixture::ReceiveFrom(friendSocket, &receipt)) << copy;
    EXPECT_EQ(receipt, std::string("\0TSR112345678", 13)) << copy;
  }
  fixture::SendTo(friendSocket, port, std::string("\0TSR112345678", 13));
  EXPECT_EQ(DrainUntilTaken(1).queued, 0u);
  EXPECT_EQ(PendingClips.count, 1u);
  EXPECT_EQ(fixture::OldestClip(), request);
}

// With a shared key only a sealed, fresh, new datagram sent to this computer is taken,
// and it is queued without its record; a plain one, one sealed with another key, a
// replay, one naming another computer, and anything while the key could not be had are
// refused, each counted under the reason the tip names.
TEST_F(Receiver, SharedKeyTakesSealedDatagramsOnceAndQueuesThemUnsealed) {
  ASSERT_TRUE(StartPlatformCrypto());
  SharedKeyStatus = kSharedKeyReady;
  memset(SharedKey, 0x33, sizeof SharedKey);
  uint8_t otherKey[kSharedKeySize];
  memset(otherKey, 0x44, sizeof otherKey);
  auto sealed = [](const char* text, size_t size, const uint8_t* key, uint32_t recipient = 0) {
    uint8_t bytes[200];
    memcpy(bytes, text, size);
    uint8_t nonce[kAuthNonceSize];
    PlatformRandom(nonce, sizeof nonce);
    AuthSeal seal = {PlatformHmacSha256, key, kSharedKeySize, WallClockMs(), nonce, recipient};
    size_t n = SealDatagram(bytes, size, sizeof bytes, seal);
    return std::string(reinterpret_cast<char*>(bytes), n);
  };
  const wchar_t* const kReasons[] = {L"no SharedKey", L"wrong shared key", L"replayed", L"unusable"};
  fixture::PumpPending();
  uint32_t before[4];
  for (int i = 0; i < 4; ++i) before[i] = RefusedInTip(kReasons[i]);
  fixture::SendTo(friendSocket, port, std::string("plain\0", 6));
  EXPECT_EQ(DrainUntilTaken(1).refused, 1u);
  fixture::SendTo(friendSocket, port, sealed("Ha\0", 3, otherKey));
  EXPECT_EQ(DrainUntilTaken(1).refused, 1u);
  std::string first = sealed("Hi\0", 3, SharedKey);
  fixture::SendTo(friendSocket, port, first);
  ASSERT_EQ(DrainUntilTaken(1).queued, 1u);
  EXPECT_EQ(fixture::OldestClip(), std::string("Hi\0", 3));
  fixture::SendTo(friendSocket, port, first);
  EXPECT_EQ(DrainUntilTaken(1).refused, 1u);

  // The socket reports where each datagram arrived (127.0.0.1): one naming that address
  // is taken, one naming another computer is refused (counted as a replay from elsewhere).
  ASSERT_TRUE(AskArrivalAddress(ReceiveSocket));
  fixture::SendTo(friendSocket, port, sealed("To me\0", 6, SharedKey, fixture::Loopback(1)));
  ASSERT_EQ(DrainUntilTaken(1).queued, 1u);
  fixture::SendTo(friendSocket, port, sealed("To another\0", 11, SharedKey, fixture::Loopback(2)));
  EXPECT_EQ(DrainUntilTaken(1).refused, 1u);

  SharedKeyStatus = kSharedKeyFailed;
  fixture::SendTo(friendSocket, port, sealed("Ho\0", 3, SharedKey));
  EXPECT_EQ(DrainUntilTaken(1).refused, 1u);
  EXPECT_EQ(PendingClips.count, 2u);
  const uint32_t refusedMore[4] = {1, 1, 2, 1};
  EXPECT_TRUE(WaitUntil([&] {
    for (int i = 0; i < 4; ++i)
      if (RefusedInTip(kReasons[i]) != before[i] + refusedMore[i]) return false;
    return true;
  })) << "tip: "
      << CurrentTrayTip();
}

}  // namespace
