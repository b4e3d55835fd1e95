#include "transfer/receiver.h"

#include "base/platform_crypto.h"
#include "config/config.h"
#include "transfer/sockets.h"
#include "config/friend_table.h"
#include "transfer/arrival_read.h"
#include "transfer/auth_record.h"
#include "transfer/clip_queue.h"
#include "transfer/receipt.h"
#include "tray/notify.h"

int (*ReceiveDatagram)(SOCKET, char*, int, sockaddr_in*, uint32_t*) = ReadDatagramAndArrival;
int(WSAAPI* SendReceipt)(SOCKET, const char*, int, int, const sockaddr*, int) = sendto;

namespace {

const DWORD kPollPeriodMs = 20;
// No datagram carries more; Windows may report the bytes of several pending ones.
const u_long kLargestPending = 65535;

ReplayCache SeenNonces;               // receiver thread only
TakenRequests TakenIds;               // receiver thread only
ReceiptBudget Receipts;               // receiver thread only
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

// Answers a request taken (or taken before) from source on the receive socket, within the
// rules: never to a receiving port, never more than the budget, never larger than the
// request; tagged with the key when there is one.
void AnswerRequest(SOCKET socket, const uint8_t id[kRequestIdSize], const sockaddr_in& source,
                   size_t requestSize) {
  uint32_t address = ntohl(source.sin_addr.s_addr);
  uint16_t port = ntohs(source.sin_port);
  if (!ReceiptDestinationAllowed(address, port, static_cast<uint16_t>(ConfiguredPort & 0xFFFF))) return;
  if (!SpendReceipt(&Receipts, GetTickCount64())) return;
  bool keyed = SharedKeyStatus != kNoSharedKey;
  if (keyed && SharedKeyStatus != kSharedKeyReady) return;
  uint8_t receipt[kKeyedReceiptSize];
  size_t size = keyed ? BuildReceipt(receipt, id, PlatformHmacSha256, SharedKey, kSharedKeySize)
                      : BuildReceipt(receipt, id, nullptr, nullptr, 0);
  if (size == 0 || size > requestSize) return;
  SendReceipt(socket, reinterpret_cast<const char*>(receipt), static_cast<int>(size), 0,
              reinterpret_cast<const sockaddr*>(&source), sizeof source);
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
  size_t size = static_cast<size_t>(received);
  if (LooksLikeReceipt(clip, size)) {  // never a clip, and never answered
    FreeReceivedClip(clip);
    return kPollRefused;
  }
  int32_t sender = FindSender(Friends, ntohl(source.sin_addr.s_addr));
  // The request is read before the intake, which rewrites an encrypted datagram; it
  // counts only when the intake vouched for the datagram (its tag held).
  uint8_t id[kRequestIdSize];
  bool hasId = FindRequestId(clip, size, id);
  size_t requestSize = size;
  AuthVerdict verdict =
      AdmitDatagram(ConfiguredIntake(), clip, &size, sender, arrival, WallClockMs(), &SeenNonces);
  uint64_t now = GetTickCount64();
  uint32_t address = ntohl(source.sin_addr.s_addr);
  uint16_t port = ntohs(source.sin_port);
  RequestAction action = DecideRequest(&TakenIds, verdict, hasId, id, address, port, now);
  if (action == kRequestAnswerAgain) {  // a resend of a clip taken: answered, never queued twice
    FreeReceivedClip(clip);
    AnswerRequest(socket, id, source, requestSize);
    return kPollAnsweredAgain;
  }
  if (action == kRequestRefuse) {
    FreeReceivedClip(clip);
    NotifyRefusal();
    return kPollRefused;
  }
  SetClipCount(clip, static_cast<uint32_t>(size));

  if (!QueueAndAnnounceClip(clip, sender, NotifyArrival, NotifyQueueFull)) return kPollDropped;
  // Only a queued clip is confirmed: a full queue leaves the sender to resend.
  if (action == kRequestQueueAndAnswer) {
    RememberRequest(&TakenIds, id, address, port, now);
    AnswerRequest(socket, id, source, requestSize);
  }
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
  FillReceiptBudget(&Receipts, GetTickCount64());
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
