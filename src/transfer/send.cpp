// Sending the clipboard's text to a friend as one datagram. A send that does not happen
// is never silent: the report says why, and the main window tells the sender.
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

// Returns 0 when the system took the datagram, otherwise its error.
int SendToSocket(const Friend& to, const void* bytes, SIZE_T size) {
  sockaddr_in destination;
  ZeroMemory(&destination, sizeof destination);
  destination.sin_family = AF_INET;
  destination.sin_port = htons(static_cast<u_short>(ConfiguredPort & 0xFFFF));
  destination.sin_addr.s_addr = htonl(to.address);
  int sent =
      sendto(static_cast<SOCKET>(to.sendSocket), static_cast<const char*>(bytes), static_cast<int>(size), 0,
             reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  return sent == SOCKET_ERROR ? WSAGetLastError() : 0;
}

// Why a send did not happen: the failure, with the datagram's size for kSendTooLarge and
// the system's error for kSendRefused.
typedef SendReport SendOutcome;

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
  LockedBlock locked(block);
  if (size == 0 || !locked.bytes) return Failed(kSendNoText, 0);
  return SendBlock(to, locked.bytes, size);
}

// Unicode text (also the system's rendering of CF_OEMTEXT) is rendered in the system's
// ANSI code page here rather than by the clipboard, whose rendering follows the keyboard
// layout's code page; what that rendering loses travels in the UTF-8 extension.
SendOutcome SendUnicodeText(const Friend& to) {
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return Failed(kSendNoText, 0);
  SIZE_T limit = GlobalSize(block) / sizeof(char16_t);
  size_t size = 0;
  uint8_t* datagram = nullptr;
  {
    LockedBlock locked(block);
    const char16_t* units = static_cast<const char16_t*>(locked.bytes);
    if (!units) return Failed(kSendNoText, 0);
    size_t length = 0;
    while (length < limit && units[length]) ++length;
    datagram = ComposeUnicodeDatagram(units, length, &size);
  }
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
  OpenedClipboard opened(nullptr, kCopyWaitMs);
  if (!opened.open) return Failed(kSendClipboardBusy, 0);
  UINT placed = PlacedTextFormat();
  if (placed == CF_TEXT) return SendAnsiBlock(to);
  if (placed != 0) return SendUnicodeText(to);
  return Failed(kSendNoText, 0);
}

}  // namespace

SendReport SendClipboardToFriend(int32_t index, bool synthesiseCopy) {
  if (index < 0 || index >= Friends.count) return Sent();  // no friend: nothing to tell
  const Friend& to = Friends.items[index];
  if (to.sendSocket == kInvalidSocket) return Failed(kSendReceiveOnly, 0);
  if (synthesiseCopy) {
    // The copy was asked for: only what it puts on the clipboard may go, never the
    // clipboard's older text (perhaps a password). No window to copy from, keys the
    // system did not take, or a clipboard that did not change (nothing selected, a
    // window that does not copy, the tray menu with the focus): nothing is sent.
    if (!GetFocusedWindow()) return Failed(kSendNothingCopied, 0);
    DWORD sequence = GetClipboardSequenceNumber();
    if (!SendCtrlChord('C') || !WaitForCopy(sequence)) return Failed(kSendNothingCopied, 0);
  }
  return SendClipboardText(to);
}
