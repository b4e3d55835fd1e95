#include "transfer/receiver.h"

#include <cstring>

#include "base/platform_crypto.h"
#include "config/config.h"
#include "transfer/sockets.h"
#include "config/friend_table.h"
#include "transfer/auth_record.h"
#include "transfer/clip_queue.h"
#include "tray/notify.h"

int(WSAAPI* ReceiveDatagram)(SOCKET, char*, int, int, sockaddr*, int*) = recvfrom;

namespace {

// More than any UDP datagram over IPv4 carries (65,507 bytes).
const int kReceiveBufferSize = 65536;
const uint32_t kStopCheckEvery = 64;
// After a failed read the thread reads again this much later, rather than at once: a read
// that keeps failing must not keep a processor busy.
const DWORD kRetryAfterFailureMs = 20;

uint8_t ReceiveBuffer[kReceiveBufferSize];  // receiver thread only
ReplayCache SeenNonces;                     // receiver thread only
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

// The datagram of size bytes in ReceiveBuffer, from source, into the queue. It is judged
// in the buffer, so that a refused one (a stranger's under AcceptFrom=Friends first of
// all, before any tag is checked) costs no allocation and no copy; only a clip that is
// taken gets a block of its own, of exactly its size.
void TakeDatagram(size_t size, const sockaddr_in& source, DrainReport* report) {
  int32_t sender = FindSender(Friends, ntohl(source.sin_addr.s_addr));
  AuthVerdict verdict =
      AdmitDatagram(ConfiguredIntake(), ReceiveBuffer, &size, sender, WallClockMs(), &SeenNonces);
  if (verdict != kAuthAccepted) {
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
  if (QueueAndAnnounceClip(clip, sender, NotifyArrival, NotifyQueueFull))
    report->queued++;
  else
    report->lost++;
}

}  // namespace

DrainReport DrainReceiveSocket(SOCKET socket) {
  DrainReport report = {0, 0, 0, 0, false, false};
  for (;;) {
    if (report.taken % kStopCheckEvery == kStopCheckEvery - 1 && StopRequested()) {
      report.stopped = true;
      return report;
    }
    sockaddr_in source;
    std::memset(&source, 0, sizeof source);
    int sourceLength = sizeof source;
    int received = ReceiveDatagram(socket, reinterpret_cast<char*>(ReceiveBuffer), kReceiveBufferSize, 0,
                                   reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (received == SOCKET_ERROR) {
      report.readFailed = WSAGetLastError() != WSAEWOULDBLOCK;
      return report;
    }
    // An empty datagram reads as 0 bytes and is taken like any other.
    report.taken++;
    TakeDatagram(static_cast<size_t>(received), source, &report);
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
