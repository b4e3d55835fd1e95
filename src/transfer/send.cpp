// Sending the clipboard's CF_TEXT block to a friend as one datagram.
#include "transfer/send.h"

#include <windows.h>
#include <winsock2.h>

#include "base/platform_crypto.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/auth_record.h"
#include "transfer/chord.h"
#include "transfer/clipboard_open.h"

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

// Without a key the datagram is the block byte for byte, up to the size the clipboard
// reports: the text, its NUL and whatever follows it. Peers rely on exactly this.
void SendBlock(const Friend& to, const void* bytes, SIZE_T size) {
  if (SharedKeyStatus == kNoSharedKey)
    SendDatagram(to, bytes, size);
  else
    SendSealed(to, bytes, size);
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
  HANDLE block = GetClipboardData(CF_TEXT);
  if (block) {
    SIZE_T size = GlobalSize(block);
    void* bytes = GlobalLock(block);
    if (size != 0 && bytes) SendBlock(Friends.items[index], bytes, size);
    GlobalUnlock(block);
  }
  CloseClipboard();
}
