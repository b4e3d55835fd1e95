// Hostile input on the receive port, against the running receiver thread: odd datagrams
// from a stranger and from a friend, then a flood. Nothing may crash, every clip that was
// queued must be pasted whole and in order, and memory must come back once they are.
#include "transfer/receiver.h"

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "transfer/arrival_read.h"
#include "transfer/sockets.h"
#include "transfer/paste.h"
#include "transfer_fixture.h"
#include "tray/notify.h"

namespace {

// Reads that took a datagram off the socket: each must end up queued.
std::atomic<uint32_t> DatagramsRead{0};
int CountingRead(SOCKET s, char* buffer, int length, sockaddr_in* from, uint32_t* arrival) {
  int n = ReadDatagramAndArrival(s, buffer, length, from, arrival);
  if (n != SOCKET_ERROR) DatagramsRead++;
  return n;
}

uint32_t QueuedCount() {
  LockPendingClips();
  uint32_t count = PendingClips.count;
  UnlockPendingClips();
  return count;
}

std::vector<int32_t> QueuedSenders() {
  std::vector<int32_t> senders;
  LockPendingClips();
  for (PendingClipNode* node = PendingClips.oldest; node; node = node->newer) senders.push_back(node->sender);
  UnlockPendingClips();
  return senders;
}

// Wine's select can call a socket unreadable while another thread polls it and
// datagrams wait, so the pending bytes decide: none of the datagrams asked about is empty.
bool NothingPending(SOCKET s) {
  u_long pending = 0;
  return ioctlsocket(s, FIONREAD, &pending) == 0 && pending == 0;
}

// The process's private bytes. Wine leaves PrivateUsage at 0 and fills PagefileUsage,
// which on Windows is the same commit charge.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters;
  ZeroMemory(&counters, sizeof counters);
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof counters))
    return 0;
  return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// The clipboard form of a payload: unchanged when it holds a NUL, else with one appended.
std::string PastedForm(const std::string& payload) {
  return payload.find('\0') != std::string::npos ? payload : payload + '\0';
}

// The clipboard (Windows' as Wine's) writes a NUL into the last byte of every CF_TEXT
// block it is handed, so that byte is compared only where it can be kept: it is the
// payload's own, or the clipboard's NUL. Every byte before it must be exact.
::testing::AssertionResult PastedWhole(const std::string& block, const std::string& payload) {
  std::string expected = PastedForm(payload);
  if (block.size() != expected.size())
    return ::testing::AssertionFailure() << block.size() << " bytes on the clipboard for " << expected.size();
  size_t last = expected.size() - 1;
  if (block.compare(0, last, expected, 0, last) != 0)
    return ::testing::AssertionFailure() << "a byte differs in the " << expected.size() << "-byte block";
  if (block[last] != expected[last] && block[last] != '\0')
    return ::testing::AssertionFailure() << "the last byte differs";
  return ::testing::AssertionSuccess();
}

// Wine sends from 127.0.0.1 whatever loopback address a socket is bound to, so a
// stranger is played by a friend table without that address.
const fixture::TestFriend kBob = {"Bob", fixture::Loopback(1), INVALID_SOCKET};
const fixture::TestFriend kFar = {"Far", fixture::Loopback(9), INVALID_SOCKET};

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartPasting();
    ReleasePendingClips();
    sendSocket = fixture::BoundUdpSocket(1, nullptr);
    ASSERT_NE(sendSocket, INVALID_SOCKET);
    DatagramsRead = 0;
    ReceiveDatagram = CountingRead;
  }
  void TearDown() override {
    StopReceiverThread();
    ReceiveDatagram = ReadDatagramAndArrival;
    closesocket(sendSocket);
    ReleasePendingClips();
    ReleaseFriendTable();
  }
  // A fresh receive socket and the receiver thread over it; the friend table is set
  // while no receiver runs, since the thread reads it without a lock.
  void StartReceiving(const fixture::TestFriend& entry) {
    StopReceiverThread();
    ReceiveSocket = fixture::BoundUdpSocket(1, &port);
    ASSERT_NE(ReceiveSocket, INVALID_SOCKET);
    fixture::SetFriends({entry});
    StartReceiverThread();
  }
  bool WaitForQueued(uint32_t count, DWORD timeoutMs = 5000) {
    return WaitUntil([count] { return QueuedCount() >= count; }, timeoutMs);
  }
  uint16_t port = 0;
  SOCKET sendSocket = INVALID_SOCKET;
};

std::string EveryByteValue() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

std::string Largest() {
  std::string bytes(65507, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('!' + i % 94);
  return bytes;
}

// Each odd datagram, from a stranger and then from a friend (whose arrival text previews
// the hostile bytes), is queued as received and pasted in its clipboard form.
TEST_F(HostileInput, OddDatagramsArePastedWhole) {
  const std::string payloads[] = {
      std::string(),                        // empty
      std::string("x"),                     // one byte, no NUL
      std::string("\0", 1),                 // one byte, the NUL alone
      Largest(),                            // the largest UDP payload, no NUL
      std::string("no terminator at all"),  // text without a NUL
      std::string("text\0bytes after\xff\x01", 19),
      EveryByteValue(),
  };
  const fixture::TestFriend* tables[] = {&kFar, &kBob};  // a stranger, then the friend
  uint32_t sent = 0;
  for (const fixture::TestFriend* table : tables) {
    StartReceiving(*table);
    for (const std::string& payload : payloads) {
      fixture::SendTo(sendSocket, port, payload);
      ASSERT_TRUE(WaitForQueued(++sent)) << "datagram " << sent << " of " << payload.size() << " bytes";
    }
  }
  std::vector<int32_t> senders = QueuedSenders();
  ASSERT_EQ(senders.size(), 14u);
  for (size_t i = 0; i < senders.size(); ++i) EXPECT_EQ(senders[i], i < 7 ? -1 : 0) << i;
  // The latest arrival, every byte value, is previewed up to its first byte, a NUL.
  EXPECT_TRUE(WaitUntil(
      [] { return std::wstring(NotificationText) == L"You received text from Bob  (256 o)\n\" ...\""; }));

  for (const fixture::TestFriend* table : tables) {
    for (const std::string& payload : payloads) {
      fixture::Paste(false);
      EXPECT_TRUE(PastedWhole(fixture::ClipboardBlock(), payload))
          << payload.size() << " bytes, " << table->name;
    }
  }
  EXPECT_EQ(QueuedCount(), 0u);
  // The paste keeps a copy of the clip it offers until the clipboard is emptied.
  fixture::PutOnClipboard(nullptr, std::string("another program's\0", 18));
  EXPECT_EQ(LiveClipBlocks(), 0u);
  EXPECT_EQ(DatagramsRead.load(), 14u);
}

// Datagram n of a flood: "#nnnnnn", then up to 1,999 bytes that depend on n; the odd
// ones hold no NUL, the even ones every byte value in turn.
std::string FloodPayload(uint32_t n) {
  char head[16];
  std::snprintf(head, sizeof head, "#%06u", static_cast<unsigned>(n));
  std::string bytes = head;
  size_t length = (n * 7919u) % 2000;
  for (size_t j = 0; j < length; ++j)
    bytes += static_cast<char>(n % 2 ? 1 + (n + j * 13) % 255 : (n + j * 13) % 256);
  return bytes;
}

// The number a flood datagram starts with, or -1.
int64_t FloodNumber(const std::string& bytes) {
  if (bytes.size() < 7 || bytes[0] != '#') return -1;
  return std::strtol(bytes.substr(1, 6).c_str(), nullptr, 10);
}

void PasteOne(std::string* block) {
  fixture::Paste(false);
  *block = fixture::ClipboardBlock();
}

// Large clips a few milliseconds apart, such as two copies sent in quick succession:
// Windows' default receive buffer holds few datagrams of this size, so the socket must
// hold them until the receiver comes. Here the whole burst waits in the socket before the
// thread starts.
TEST_F(HostileInput, ABurstOfLargeClipsWaitsInTheSocketBuffer) {
  const uint32_t kBurst = 5;
  StopReceiverThread();
  ReceiveSocket = fixture::BoundUdpSocket(1, &port);
  ASSERT_NE(ReceiveSocket, INVALID_SOCKET);
  AskForReceiveBuffer(ReceiveSocket);  // as the program's receive socket does
  fixture::SetFriends({kBob});
  auto payload = [](uint32_t n) { return std::string(60000, static_cast<char>('a' + n)); };
  for (uint32_t n = 0; n < kBurst; ++n) fixture::SendTo(sendSocket, port, payload(n));
  StartReceiverThread();
  EXPECT_TRUE(WaitForQueued(kBurst)) << QueuedCount() << " of " << kBurst << " kept";
  const uint32_t kept = QueuedCount();
  std::string block;
  for (uint32_t n = 0; n < kept; ++n) {
    PasteOne(&block);
    ASSERT_TRUE(PastedWhole(block, payload(n))) << "clip " << n;
  }
}

// Takes the oldest clip off the queue without the clipboard, into *bytes.
bool CopyOut(const uint8_t* clip, int32_t, void* bytes) {
  static_cast<std::string*>(bytes)->assign(reinterpret_cast<const char*>(clip), ClipCount(clip));
  return true;
}

// A burst as fast as a socket can send it, three times. The receiver drains the socket at
// each wake, so the queue's bound, not the socket buffer, decides what is kept: the first
// 1,000 datagrams are queued and come out whole and in sending order, the rest are
// refused as the full queue's and counted. The first round is pasted through the
// clipboard; the others are taken off the queue directly, since Wine's clipboard keeps
// memory for what this same process read from it. The clips' memory is given back: Wine's
// heap keeps part of what a round freed and reuses it for the next, so a leak shows as
// private bytes beyond the second round's.
TEST_F(HostileInput, FloodKeepsEveryAcceptedClipAndGivesMemoryBack) {
  const uint32_t kFlood = 5000;
  StartReceiving(kBob);
  const int granted = GrantedReceiveBuffer(ReceiveSocket);
  // A first round, so that what the clipboard and the sockets set up once is in place
  // before memory is measured.
  std::string block;
  for (uint32_t n = 0; n < 3; ++n) fixture::SendTo(sendSocket, port, FloodPayload(n));
  ASSERT_TRUE(WaitForQueued(3));
  for (uint32_t n = 0; n < 3; ++n) PasteOne(&block);
  const uint32_t liveBefore = LiveClipBlocks();
  SIZE_T privateSecondRound = 0;

  for (int round = 1; round <= 3; ++round) {
    StartReceiving(kBob);
    DatagramsRead = 0;
    const SIZE_T privateBefore = PrivateBytes();
    for (uint32_t n = 0; n < kFlood; ++n) fixture::SendTo(sendSocket, port, FloodPayload(n));
    // Everything the socket kept is taken once it reads as empty; stopping the receiver
    // then lets it finish queuing the datagram it may be holding.
    ASSERT_TRUE(WaitUntil([] { return NothingPending(ReceiveSocket); }, 60000)) << "intake never ended";
    StopReceiverThread();
    const uint32_t read = DatagramsRead.load();
    const uint32_t queued = QueuedCount();
    const SIZE_T privateQueued = PrivateBytes();
    EXPECT_EQ(queued, read < kMaxPendingClips ? read : kMaxPendingClips)
        << "a datagram taken off the socket was not queued";
    EXPECT_EQ(LiveClipBlocks(), liveBefore + queued);

    int64_t previous = -1;
    for (uint32_t i = 0; i < queued; ++i) {
      if (round == 1) {
        PasteOne(&block);
      } else {
        ASSERT_EQ(HandOverOldestClip(CopyOut, &block), kHandedOver);
      }
      int64_t n = FloodNumber(block);
      ASSERT_GT(n, previous) << "clip " << i << " out of order or unreadable";
      // The socket buffer was empty when the burst began: its first datagram is always kept.
      if (i == 0) {
        EXPECT_EQ(n, 0) << "the first datagram of the burst was lost";
      }
      ASSERT_LT(n, kFlood);
      const std::string payload = FloodPayload(static_cast<uint32_t>(n));
      ASSERT_TRUE(round == 1 ? PastedWhole(block, payload) : ::testing::AssertionResult(block == payload))
          << "datagram " << n;
      previous = n;
    }
    EXPECT_EQ(QueuedCount(), 0u);
    EXPECT_EQ(LiveClipBlocks(), liveBefore) << "clip blocks left behind";
    EXPECT_GE(PendingClips.capacity, 100) << "the node pool stays for the next arrivals";
    const SIZE_T privateAfter = PrivateBytes();
    std::printf(
        "flood %d: %u sent, %u read, %u queued and pasted (receive buffer %d bytes); private bytes %lu "
        "before, "
        "%lu queued, %lu after\n",
        round, static_cast<unsigned>(kFlood), static_cast<unsigned>(read), static_cast<unsigned>(queued),
        granted, static_cast<unsigned long>(privateBefore), static_cast<unsigned long>(privateQueued),
        static_cast<unsigned long>(privateAfter));
    ASSERT_NE(privateAfter, 0u);
    if (round == 2) privateSecondRound = privateAfter;
  }
  EXPECT_LE(PrivateBytes(), privateSecondRound + 256 * 1024)
      << "the third flood did not reuse the second's memory";
}

}  // namespace
