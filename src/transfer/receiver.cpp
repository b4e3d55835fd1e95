#include "transfer/receiver.h"

#include <cstring>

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

// More than any UDP datagram over IPv4 carries (65,507 bytes).
const int kReceiveBufferSize = 65536;
const uint32_t kStopCheckEvery = 64;
// After a failed read the thread reads again this much later, rather than at once: a read
// that keeps failing must not keep a processor busy.
const DWORD kRetryAfterFailureMs = 20;

uint8_t ReceiveBuffer[kReceiveBufferSize];  // receiver thread only
ReplayCache SeenNonces;                     // receiver thread only
TakenRequests TakenIds;                     // receiver thread only
ReceiptBudget Receipts;                     // receiver thread only
uint8_t Decrypted[kLargestDatagram];        // receiver thread only
HANDLE ReceiverHandle = nullptr;
HANDLE StopEvent = nullptr;  // manual reset, set while the thread must end

bool StopRequested() {
  return StopEvent && WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0;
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

// The datagram of size bytes in ReceiveBuffer, from source, sent to arrival, into the
// queue. It is judged in the buffer, so that a refused one (a stranger's under
// AcceptFrom=Friends first of all, before any tag is checked) costs no allocation and no
// copy; only a clip that is taken gets a block of its own, of exactly its size. A
// receipt that reached this port is never a clip; a copy of a clip taken before is
// answered again and not queued.
void TakeDatagram(SOCKET socket, size_t size, const sockaddr_in& source, uint32_t arrival,
                  DrainReport* report) {
  if (LooksLikeReceipt(ReceiveBuffer, size)) {
    report->refused++;
    return;
  }
  uint32_t address = ntohl(source.sin_addr.s_addr);
  uint16_t port = ntohs(source.sin_port);
  int32_t sender = FindSender(Friends, address);
  // The request is read before the intake, which rewrites an encrypted datagram; it
  // counts only when the intake vouched for the datagram (its tag held).
  uint8_t id[kRequestIdSize];
  bool hasId = FindRequestId(ReceiveBuffer, size, id);
  size_t requestSize = size;
  AuthVerdict verdict =
      AdmitDatagram(ConfiguredIntake(), ReceiveBuffer, &size, sender, arrival, WallClockMs(), &SeenNonces);
  uint64_t now = GetTickCount64();
  RequestAction action = DecideRequest(&TakenIds, verdict, hasId, id, address, port, now);
  if (action == kRequestAnswerAgain) {
    AnswerRequest(socket, id, source, requestSize);
    report->copies++;
    return;
  }
  if (action == kRequestRefuse) {
    NotifyRefusal(RefusalReasonFor(verdict));
    report->refused++;
    return;
  }
  uint8_t* clip = NewReceivedClip(static_cast<uint32_t>(size));
  if (!clip) {
    report->lost++;
    return;
  }
  if (size) std::memcpy(clip, ReceiveBuffer, size);
  SetClipCount(clip, static_cast<uint32_t>(size));
  if (!QueueAndAnnounceClip(clip, sender, NotifyArrival, NotifyQueueFull)) {
    report->lost++;  // unanswered: the sender's copy may find room
    return;
  }
  report->queued++;
  if (action == kRequestQueueAndAnswer) {
    RememberRequest(&TakenIds, id, address, port, now);
    AnswerRequest(socket, id, source, requestSize);
  }
}

}  // namespace

DrainReport DrainReceiveSocket(SOCKET socket) {
  DrainReport report = {0, 0, 0, 0, 0, false, false};
  for (;;) {
    if (report.taken % kStopCheckEvery == kStopCheckEvery - 1 && StopRequested()) {
      report.stopped = true;
      return report;
    }
    sockaddr_in source;
    std::memset(&source, 0, sizeof source);
    uint32_t arrival = 0;
    int received = ReceiveDatagram(socket, reinterpret_cast<char*>(ReceiveBuffer), kReceiveBufferSize,
                                   &source, &arrival);
    if (received == SOCKET_ERROR) {
      report.readFailed = WSAGetLastError() != WSAEWOULDBLOCK;
      return report;
    }
    // An empty datagram reads as 0 bytes and is taken like any other.
    report.taken++;
    TakeDatagram(socket, static_cast<size_t>(received), source, arrival, &report);
  }
}

// Waits for the socket to be readable or for the stop request, and takes every pending
// datagram each time it wakes; while nothing arrives it does not wake at all.
DWORD WINAPI ReceiverThread(void*) {
  SOCKET socket = ReceiveSocket;
  WSAEVENT readable = WSACreateEvent();
  // The socket is non-blocking from here on. Without a socket (a failed bind) or an event
  // nothing can be read: the thread only waits to be stopped.
  if (readable == WSA_INVALID_EVENT || WSAEventSelect(socket, readable, FD_READ) != 0) {
    WaitForSingleObject(StopEvent, INFINITE);
  } else {
    HANDLE waits[2] = {StopEvent, readable};  // the stop first: it wins when both are set
    for (;;) {
      // The event is reset before the drain, so that a datagram that comes during it sets
      // it again; each read re-enables the recording of FD_READ.
      WSANETWORKEVENTS events;
      WSAEnumNetworkEvents(socket, readable, &events);
      DrainReport report = DrainReceiveSocket(socket);
      if (report.stopped) break;
      if (report.readFailed) {
        if (WaitForSingleObject(StopEvent, kRetryAfterFailureMs) != WAIT_TIMEOUT) break;
        continue;
      }
      DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0) break;
      if (woke != WAIT_OBJECT_0 + 1) Sleep(kRetryAfterFailureMs);  // the wait itself failed
    }
    WSAEventSelect(socket, nullptr, 0);
  }
  if (readable != WSA_INVALID_EVENT) WSACloseEvent(readable);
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
