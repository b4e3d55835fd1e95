// Sending the clipboard's text to a friend as one datagram.
#include "transfer/send.h"

#include <windows.h>
#include <winsock2.h>

#include <cstdlib>

#include "base/platform_crypto.h"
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
void WaitForCopy(DWORD sequenceBeforeChord) {
  DWORD start = GetTickCount();
  while (GetClipboardSequenceNumber() == sequenceBeforeChord &&
         GetTickCount() - start < kCopyWaitMs - kChordPauseMs)
    WaitStepHandlingSentMessages();
}

void SendDatagram(const Friend& to, const void* bytes, SIZE_T size) {
  sockaddr_in destination;
  ZeroMemory(&destination, sizeof destination);
  destination.sin_family = AF_INET;
  destination.sin_port = htons(static_cast<u_short>(ConfiguredPort & 0xFFFF));
  destination.sin_addr.s_addr = htonl(to.address);
  sendto(static_cast<SOCKET>(to.sendSocket), static_cast<const char*>(bytes), static_cast<int>(size), 0,
         reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
}

// With a shared key the datagram goes out sealed (see SealDatagram), or not at all when
// the key could not be had or the sealed datagram would not fit in one.
void SendSealed(const Friend& to, const void* bytes, SIZE_T size) {
  static uint8_t sealed[kLargestDatagram];  // main thread only
  if (SharedKeyStatus != kSharedKeyReady) return;
  uint8_t nonce[kAuthNonceSize];
  if (!PlatformRandom(nonce, sizeof nonce)) return;
  SIZE_T taken = size < sizeof sealed ? size : sizeof sealed;
  CopyMemory(sealed, bytes, taken);
  AuthSeal seal = {PlatformHmacSha256, SharedKey, kSharedKeySize, WallClockMs(), nonce};
  size_t sealedSize = SealDatagram(sealed, taken, sizeof sealed, seal);
  if (sealedSize != 0) SendDatagram(to, sealed, sealedSize);
}

// Without a key the datagram goes out as it is.
void SendBlock(const Friend& to, const void* bytes, SIZE_T size) {
  if (SharedKeyStatus == kNoSharedKey)
    SendDatagram(to, bytes, size);
  else
    SendSealed(to, bytes, size);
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
void SendAnsiBlock(const Friend& to) {
  HANDLE block = GetClipboardData(CF_TEXT);
  if (!block) return;
  SIZE_T size = GlobalSize(block);
  void* bytes = GlobalLock(block);
  if (size != 0 && bytes) SendBlock(to, bytes, size);
  GlobalUnlock(block);
}

// Unicode text (also the system's rendering of CF_OEMTEXT) is rendered in the system's
// ANSI code page here rather than by the clipboard, whose rendering follows the keyboard
// layout's code page; what that rendering loses travels in the UTF-8 extension.
void SendUnicodeText(const Friend& to) {
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return;
  SIZE_T limit = GlobalSize(block) / sizeof(char16_t);
  const char16_t* units = static_cast<const char16_t*>(GlobalLock(block));
  if (!units) return;
  size_t length = 0;
  while (length < limit && units[length]) ++length;
  size_t size = 0;
  uint8_t* datagram = ComposeUnicodeDatagram(units, length, &size);
  GlobalUnlock(block);
  if (datagram) SendBlock(to, datagram, size);
  std::free(datagram);
}

}  // namespace

void SendClipboardToFriend(int32_t index, bool synthesiseCopy) {
  if (index < 0 || index >= Friends.count) return;
  if (synthesiseCopy && GetFocusedWindow()) {
    DWORD sequence = GetClipboardSequenceNumber();
    SendCtrlChord('C');
    WaitForCopy(sequence);
  }
  // Only reading: no owner window, and the block stays the clipboard's. The sequence
  // number changes when the application empties the clipboard, before it has put its
  // text there and closed it; a short bounded retry lets it finish.
  if (!OpenClipboardBounded(nullptr, kCopyWaitMs)) return;
  UINT placed = PlacedTextFormat();
  if (placed == CF_TEXT)
    SendAnsiBlock(Friends.items[index]);
  else if (placed != 0)
    SendUnicodeText(Friends.items[index]);
  CloseClipboard();
}
