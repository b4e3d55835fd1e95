#include "transfer/receipts.h"

#include <winsock2.h>

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "base/platform_crypto.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/receipt_wait.h"
#include "transfer/sockets.h"
#include "tray/notify.h"
#include "tray/receipt_text.h"

namespace {

uint64_t TickClock() {
  return GetTickCount64();
}

// Main thread only.
ReceiptWaits Waits;
bool Heard = false;
const size_t kMostFriends = 256;  // friends beyond are told nothing of their receipts
ReceiptHistory Reach[kMostFriends];
uint32_t Unconfirmed = 0;
char16_t SendLine[kSendLineSize] = u"";
char LastConfirmed[64] = "";  // UTF-8, cut to fit
SYSTEMTIME ConfirmedAt;

uint16_t Port() {
  return static_cast<uint16_t>(ConfiguredPort & 0xFFFF);
}

const Friend* FriendAt(int32_t index) {
  return index >= 0 && index < Friends.count ? &Friends.items[index] : nullptr;
}

// The tip's line: the friend of the last confirmed clip (the time it was confirmed) and the
// count of clips not confirmed.
void ShowSendLine(const char* confirmedName) {
  if (confirmedName) {
    GetLocalTime(&ConfirmedAt);
    lstrcpynA(LastConfirmed, confirmedName, sizeof LastConfirmed);
  }
  ComposeSendLineText(SendLine, LastConfirmed[0] ? LastConfirmed : nullptr, ConfirmedAt.wHour,
                      ConfirmedAt.wMinute, Unconfirmed);
  SetSendLine(SendLine);
}

// The timer fires at the next step; none runs while nothing waits.
void ScheduleNextStep() {
  uint32_t in = 0;
  if (NextDueIn(&Waits, ReceiptClock(), &in))
    SetTimer(MainWindow, IDT_RECEIPT, in < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : in, nullptr);
  else
    KillTimer(MainWindow, IDT_RECEIPT);
}

void Resend(int32_t index, const uint8_t* datagram, size_t size) {
  const Friend* to = FriendAt(index);
  if (!to) return;
  sockaddr_in destination;
  ZeroMemory(&destination, sizeof destination);
  destination.sin_family = AF_INET;
  destination.sin_port = htons(Port());
  destination.sin_addr.s_addr = htonl(to->address);
  sendto(SendSocket, reinterpret_cast<const char*>(datagram), static_cast<int>(size), 0,
         reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
}

// The tip first: updating the icon's tip takes down a balloon shown before it.
void TellUnconfirmed(int32_t index) {
  ++Unconfirmed;
  ShowSendLine(nullptr);
  const Friend* to = FriendAt(index);
  if (to && static_cast<size_t>(index) < kMostFriends) {
    char16_t notice[kNoticeTextSize];
    const char* name = to->name ? to->name : "";
    switch (NoteUnconfirmed(&Reach[index])) {
      case kSilenceNoAnswer:
        ComposeNoAnswerText(notice, name, to->address, Port());
        ShowNotice(notice);
        break;
      case kSilenceNeverAnswered:
        ComposeNeverAnsweredText(notice, name, to->address, Port());
        ShowNotice(notice);
        break;
      case kSilenceQuiet:
        break;
    }
  }
}

}  // namespace

uint64_t (*ReceiptClock)() = TickClock;

bool ListenForReceipts(HWND window) {
  Heard = false;
  // Request ids come from the platform's random number generator.
  if (SendSocket == INVALID_SOCKET || !StartPlatformCrypto()) return false;
  // The first sendto would bind the socket to an ephemeral port of every address; bound
  // so now, it has a local association to be read from before it sends.
  sockaddr_in local;
  int length = sizeof local;
  if (getsockname(SendSocket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    ZeroMemory(&local, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(SendSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return false;
  }
  Heard = WSAAsyncSelect(SendSocket, window, WM_RECEIPT, FD_READ) == 0;
  return Heard;
}

bool ReceiptsHeard() {
  return Heard;
}

void AwaitReceipt(const uint8_t id[kRequestIdSize], int32_t index, const uint8_t* datagram, size_t size) {
  const Friend* to = FriendAt(index);
  if (!to) return;
  // Only a friend that answered in this run gets copies: an older version would paste each.
  bool answers = static_cast<size_t>(index) < kMostFriends && Reach[index].confirmedOnce;
  if (!StartReceiptWait(&Waits, id, index, to->address, Port(), datagram, size, answers, ReceiptClock()))
    return;
  ScheduleNextStep();
}

void TakeReceiptMessage() {
  // One read a message: a read re-enables FD_READ, so a second receipt pending brings a
  // message of its own. The socket is non-blocking since WSAAsyncSelect.
  uint8_t bytes[kKeyedReceiptSize + 1];
  sockaddr_in source;
  int sourceLength = sizeof source;
  int got = recvfrom(SendSocket, reinterpret_cast<char*>(bytes), sizeof bytes, 0,
                     reinterpret_cast<sockaddr*>(&source), &sourceLength);
  if (got == SOCKET_ERROR) return;  // nothing there, a port unreachable, a datagram too large
  bool keyed = SharedKeyStatus != kNoSharedKey;
  if (keyed && SharedKeyStatus != kSharedKeyReady) return;
  uint8_t id[kRequestIdSize];
  if (!ReadReceipt(bytes, static_cast<size_t>(got), keyed ? PlatformHmacSha256 : nullptr,
                   keyed ? SharedKey : nullptr, kSharedKeySize, id))
    return;
  Confirmation confirmed =
      TakeReceipt(&Waits, id, ntohl(source.sin_addr.s_addr), ntohs(source.sin_port), ReceiptClock());
  const Friend* from = FriendAt(confirmed.friendIndex);
  if (!from) return;
  if (static_cast<size_t>(confirmed.friendIndex) < kMostFriends) NoteConfirmed(&Reach[confirmed.friendIndex]);
  ShowSendLine(from->name ? from->name : "");
  ScheduleNextStep();
}

void ContinueReceiptWaits() {
  for (;;) {
    DueWait due = NextDueWait(&Waits, ReceiptClock());
    if (due.step == kWaitNothingDue) break;
    if (due.step == kWaitResend)
      Resend(due.friendIndex, due.datagram, due.size);
    else
      TellUnconfirmed(due.friendIndex);
  }
  ScheduleNextStep();
}

void EndReceiptWaits() {
  ReleaseReceiptWaits(&Waits);
  ZeroMemory(Reach, sizeof Reach);
  Unconfirmed = 0;
  LastConfirmed[0] = 0;
  if (MainWindow) KillTimer(MainWindow, IDT_RECEIPT);
}
