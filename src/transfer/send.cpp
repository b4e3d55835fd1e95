// Sending the clipboard's text to a friend as one datagram. A send that does not happen
// is never silent: the sender is told why in a balloon.
#include "transfer/send.h"

#include <windows.h>
#include <winsock2.h>

#include <cstdlib>

#include "base/platform_crypto.h"
#include "base/wire_text.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/auth_record.h"
#include "transfer/chord.h"
#include "transfer/clipboard_open.h"
#include "transfer/outgoing_text.h"
#include "transfer/sockets.h"
#include "tray/notice_text.h"
#include "tray/notify.h"

namespace {

const DWORD kCopyWaitMs = 500;  // the chord's own pause included

// An application may put its selection on the clipboard well after the chord's
// pause; until the clipboard changes (or the time is up) its old text would go out.
// Returns whether the clipboard changed.
bool WaitForCopy(DWORD sequenceBeforeChord) {
  DWORD start = GetTickCount();
  while (GetClipboardSequenceNumber() == sequenceBeforeChord &&
         GetTickCount() - start < kCopyWaitMs - kChordPauseMs)
    WaitStepHandlingSentMessages();
  return GetClipboardSequenceNumber() != sequenceBeforeChord;
}

// The system's text for a Winsock error, or an empty text.
void SystemMessage(DWORD error, wchar_t* text, DWORD capacity) {
  text[0] = L'\0';
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                      capacity, nullptr))
    text[0] = L'\0';
}

// Returns 0 when the system took the datagram, otherwise its error.
int SendToSocket(const Friend& to, const void* bytes, SIZE_T size) {
  sockaddr_in destination;
  ZeroMemory(&destination, sizeof destination);
  destination.sin_family = AF_INET;
  destination.sin_port = htons(static_cast<u_short>(ConfiguredPort & 0xFFFF));
  destination.sin_addr.s_addr = htonl(to.address);
  int sent = sendto(SendSocket, static_cast<const char*>(bytes), static_cast<int>(size), 0,
                    reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  return sent == SOCKET_ERROR ? WSAGetLastError() : 0;
}

// Why a send did not happen: the failure, with the datagram's size for kSendTooLarge and
// the system's error for kSendRefused.
struct SendOutcome {
  bool sent;
  SendFailure failure;
  uint32_t number;
};

SendOutcome Sent() {
  return SendOutcome{true, kSendRefused, 0};
}

SendOutcome Failed(SendFailure failure, uint32_t number) {
  return SendOutcome{false, failure, number};
}

// Hands the datagram to the system, unless it is larger than one datagram can be: the
// system would refuse it with a message that does not say so.
SendOutcome SendDatagram(const Friend& to, const void* bytes, SIZE_T size) {
  if (size > kLargestDatagram) return Failed(kSendTooLarge, static_cast<uint32_t>(size));
  int error = SendToSocket(to, bytes, size);
  return error == 0 ? Sent() : Failed(kSendRefused, static_cast<uint32_t>(error));
}

// With a shared key the datagram goes out sealed (see SealDatagram), or not at all when
// the key could not be had or the sealed datagram would not fit in one; the size named
// then is the sealed datagram's: the text, its NUL, the magic and the record.
SendOutcome SendSealed(const Friend& to, const void* bytes, SIZE_T size) {
  static uint8_t sealed[kLargestDatagram];  // main thread only
  if (SharedKeyStatus != kSharedKeyReady) return Failed(kSendKeyUnusable, 0);
  size_t leastSealed = ReadClipDatagram(static_cast<const uint8_t*>(bytes), size).ansiLength + 1 +
                       kExtensionMagicSize + kAuthRecordSize;
  if (leastSealed > kLargestDatagram) return Failed(kSendTooLarge, static_cast<uint32_t>(leastSealed));
  uint8_t nonce[kAuthNonceSize];
  if (!PlatformRandom(nonce, sizeof nonce)) return Failed(kSendKeyUnusable, 0);
  SIZE_T taken = size < sizeof sealed ? size : sizeof sealed;
  CopyMemory(sealed, bytes, taken);
  AuthSeal seal = {PlatformHmacSha256, SharedKey, kSharedKeySize, WallClockMs(), nonce};
  size_t sealedSize = SealDatagram(sealed, taken, sizeof sealed, seal);
  if (sealedSize == 0) return Failed(kSendKeyUnusable, 0);
  return SendDatagram(to, sealed, sealedSize);
}

// Without a key the datagram goes out as it is.
SendOutcome SendBlock(const Friend& to, const void* bytes, SIZE_T size) {
  if (SharedKeyStatus == kNoSharedKey) return SendDatagram(to, bytes, size);
  return SendSealed(to, bytes, size);
}

// The text format that the copying application placed itself. The clipboard lists its
// formats in the order they were placed, each format that the system can convert to
// right after the one it converts from; so the first text format listed is the placed
// one, and the others are the system's renderings of it.
UINT PlacedTextFormat() {
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
    if (format == CF_TEXT || format == CF_UNICODETEXT || format == CF_OEMTEXT) return format;
  return 0;
}

// CF_TEXT that the application placed goes byte for byte, up to the size the clipboard
// reports: the text, its NUL and whatever follows it. Peers rely on exactly this.
SendOutcome SendAnsiBlock(const Friend& to) {
  HANDLE block = GetClipboardData(CF_TEXT);
  if (!block) return Failed(kSendNoText, 0);
  SIZE_T size = GlobalSize(block);
  void* bytes = GlobalLock(block);
  SendOutcome outcome = Failed(kSendNoText, 0);
  if (size != 0 && bytes) outcome = SendBlock(to, bytes, size);
  if (bytes) GlobalUnlock(block);
  return outcome;
}

// Unicode text (also the system's rendering of CF_OEMTEXT) is rendered in the system's
// ANSI code page here rather than by the clipboard, whose rendering follows the keyboard
// layout's code page; what that rendering loses travels in the UTF-8 extension.
SendOutcome SendUnicodeText(const Friend& to) {
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return Failed(kSendNoText, 0);
  SIZE_T limit = GlobalSize(block) / sizeof(char16_t);
  const char16_t* units = static_cast<const char16_t*>(GlobalLock(block));
  if (!units) return Failed(kSendNoText, 0);
  size_t length = 0;
  while (length < limit && units[length]) ++length;
  size_t size = 0;
  uint8_t* datagram = ComposeUnicodeDatagram(units, length, &size);
  GlobalUnlock(block);
  SendOutcome outcome = Failed(kSendRefused, ERROR_NOT_ENOUGH_MEMORY);
  if (datagram)
    outcome = SendBlock(to, datagram, size);
  else if (size > kLargestDatagram)
    outcome = Failed(kSendTooLarge, static_cast<uint32_t>(size));
  std::free(datagram);
  return outcome;
}

// Reads the clipboard and sends its text.
SendOutcome SendClipboardText(const Friend& to) {
  // Only reading: no owner window, and the block stays the clipboard's. The sequence
  // number changes when the application empties the clipboard, before it has put its
  // text there and closed it; a short bounded retry lets it finish.
  if (!OpenClipboardBounded(nullptr, kCopyWaitMs)) return Failed(kSendClipboardBusy, 0);
  UINT placed = PlacedTextFormat();
  SendOutcome outcome = Failed(kSendNoText, 0);
  if (placed == CF_TEXT)
    outcome = SendAnsiBlock(to);
  else if (placed != 0)
    outcome = SendUnicodeText(to);
  CloseClipboard();
  return outcome;
}

// Tells the sender, in a balloon, why the clip did not go.
void ShowSendFailure(SendFailure failure, const char* name, uint32_t number = 0,
                     const char16_t* message = nullptr) {
  char16_t notice[kNoticeTextSize];
  ComposeSendFailureText(notice, failure, name, number, message);
  ShowNotice(notice);
}

}  // namespace

void SendClipboardToFriend(int32_t index, bool synthesiseCopy) {
  if (index < 0 || index >= Friends.count) return;
  const Friend& to = Friends.items[index];
  const char* name = to.name ? to.name : "";
  if (to.reach != kReachSendable) {
    ShowSendFailure(to.reach == kReachBadAddress ? kSendBadAddress : kSendReceiveOnly, name);
    return;
  }
  if (SendSocket == INVALID_SOCKET) {
    wchar_t reason[200];
    SystemMessage(SendSocketError, reason, ARRAYSIZE(reason));
    ShowSendFailure(kSendRefused, name, SendSocketError, reinterpret_cast<const char16_t*>(reason));
    return;
  }
  if (synthesiseCopy && GetFocusedWindow()) {
    DWORD sequence = GetClipboardSequenceNumber();
    SendCtrlChord('C');
    // Nothing selected, or a window that does not copy: the clipboard's old text is
    // not what the user chose to send.
    if (!WaitForCopy(sequence)) {
      ShowSendFailure(kSendNothingCopied, name);
      return;
    }
  }
  SendOutcome outcome = SendClipboardText(to);
  if (outcome.sent) return;
  wchar_t message[200];
  message[0] = L'\0';
  if (outcome.failure == kSendRefused) SystemMessage(outcome.number, message, ARRAYSIZE(message));
  ShowSendFailure(outcome.failure, name, outcome.number, reinterpret_cast<const char16_t*>(message));
}
