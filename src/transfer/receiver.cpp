#include "transfer/receiver.h"

#include "base/platform_crypto.h"
#include "config/config.h"
#include "transfer/sockets.h"
#include "config/friend_table.h"
#include "transfer/arrival_read.h"
#include "transfer/auth_record.h"
#include "transfer/clip_queue.h"
#include "tray/notify.h"

int (*ReceiveDatagram)(SOCKET, char*, int, sockaddr_in*, uint32_t*) = ReadDatagramAndArrival;

namespace {

const DWORD kPollPeriodMs = 20;
// No datagram carries more; Windows may report the bytes of several pending ones.
const u_long kLargestPending = 65535;

ReplayCache SeenNonces;               // receiver thread only
uint8_t Decrypted[kLargestDatagram];  // receiver thread only
HANDLE ReceiverHandle = nullptr;
HANDLE StopEvent = nullptr;  // manual reset, set while the thread must end

bool ReadableNow(SOCKET socket) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval noWait = {0, 0};
  return select(0, &readable, nullptr, nullptr, &noWait) == 1;
}

// Bytes to make room for: Windows reports every pending byte, other socket layers only
// the next datagram's, either never less than that datagram. An idle poll is one request
// to the system: only a readable socket is asked how much is pending. An empty datagram
// reports 0 then and is read as well, so that it does not stay at the head for good.
bool PendingBytes(SOCKET socket, u_long* pending) {
  *pending = 0;
  return ReadableNow(socket) && ioctlsocket(socket, FIONREAD, pending) == 0;
}

// Without memory for the clip the datagram is still taken off the socket, so that it
// does not block those behind it; a buffer too small for it discards the rest.
PollResult DropDatagram(SOCKET socket) {
  char scratch[16];
  sockaddr_in source;
  uint32_t arrival = 0;
  ReceiveDatagram(socket, scratch, sizeof scratch, &source, &arrival);
  return kPollDropped;
}

// The ini's AcceptFrom and SharedKey; with neither, every datagram is taken.
IntakeRules ConfiguredIntake() {
  IntakeRules rules = {AcceptFriendsOnly,
                       SharedKeyStatus != kNoSharedKey,
                       PlatformHmacSha256,
                       SharedKeyStatus == kSharedKeyReady ? SharedKey : nullptr,
                       kSharedKeySize,
                       ClipKeyReady ? PlatformAesGcmOpen : nullptr,
                       ClipKey,
                       Decrypted};
  return rules;
}

}  // namespace

PollResult PollReceiveSocket(SOCKET socket) {
  u_long pending = 0;
  if (!PendingBytes(socket, &pending)) return kPollIdle;
  if (pending > kLargestPending) pending = kLargestPending;
  uint8_t* clip = NewReceivedClip(pending);
  if (!clip) return DropDatagram(socket);

  sockaddr_in source;
  ZeroMemory(&source, sizeof source);
  uint32_t arrival = 0;
  int received =
      ReceiveDatagram(socket, reinterpret_cast<char*>(clip), static_cast<int>(pending), &source, &arrival);
  if (received == SOCKET_ERROR) {
    FreeReceivedClip(clip);
    return kPollReadFailed;
  }
  int32_t sender = FindSender(Friends, ntohl(source.sin_addr.s_addr));
  size_t size = static_cast<size_t>(received);
  if (AdmitDatagram(ConfiguredIntake(), clip, &size, sender, arrival, WallClockMs(), &SeenNonces) !=
      kAuthAccepted) {
    FreeReceivedClip(clip);
    NotifyRefusal();
    return kPollRefused;
  }
  SetClipCount(clip, static_cast<uint32_t>(size));

  if (!QueueAndAnnounceClip(clip, sender, NotifyArrival, NotifyQueueFull)) return kPollDropped;
  return kPollQueued;
}

// Polls until told to stop; a failed read or poll is followed by the next poll.
DWORD WINAPI ReceiverThread(void*) {
  do {
    PollReceiveSocket(ReceiveSocket);
  } while (WaitForSingleObject(StopEvent, kPollPeriodMs) == WAIT_TIMEOUT);
  return 0;
}

void StartReceiverThread() {
  if (ReceiverHandle) return;
  if (!StopEvent) StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!StopEvent) return;
  ResetEvent(StopEvent);
  // What was taken before this start is not remembered: nothing stamped before it is taken.
  SeenNonces.startedMs = WallClockMs();
  AskArrivalAddress(ReceiveSocket);
  ReceiverHandle = CreateThread(nullptr, 0, ReceiverThread, nullptr, 0, nullptr);
}

void StopReceiverThread() {
  if (ReceiverHandle) {
    SetEvent(StopEvent);
    WaitForSingleObject(ReceiverHandle, INFINITE);
    CloseHandle(ReceiverHandle);
    ReceiverHandle = nullptr;
  }
  if (ReceiveSocket != INVALID_SOCKET) closesocket(ReceiveSocket);
  ReceiveSocket = INVALID_SOCKET;
}
