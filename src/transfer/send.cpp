// Sending the clipboard's CF_TEXT block to a friend as one datagram. A send that does not
// happen is never silent: the sender is told why in a balloon.
#include "transfer/send.h"

#include <windows.h>
#include <winsock2.h>

#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/chord.h"
#include "transfer/clipboard_open.h"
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

// The datagram is the block byte for byte, up to the size the clipboard reports:
// the text, its NUL and whatever follows it. Peers rely on exactly this. Returns 0 when
// the system took it, otherwise its error.
int SendBlock(const Friend& to, const void* bytes, SIZE_T size) {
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

// Reads the clipboard and sends its text. Returns true, with the failure, when it did
// not go.
bool SendClipboardText(const Friend& to, SendFailure* failure, uint32_t* size, int* error) {
  // Only reading: no owner window, and the block stays the clipboard's. The sequence
  // number changes when the application empties the clipboard, before it has put its
  // text there and closed it; a short bounded retry lets it finish.
  if (!OpenClipboardBounded(nullptr, kCopyWaitMs)) {
    *failure = kSendClipboardBusy;
    return true;
  }
  *failure = kSendNoText;
  bool failed = true;
  HANDLE block = GetClipboardData(CF_TEXT);
  if (block) {
    SIZE_T blockSize = GlobalSize(block);
    void* bytes = GlobalLock(block);
    if (blockSize > kLargestClip) {
      // Too large for one datagram: the system would refuse it with a message that
      // does not say so.
      *failure = kSendTooLarge;
      *size = static_cast<uint32_t>(blockSize);
    } else if (blockSize != 0 && bytes) {
      *error = SendBlock(to, bytes, blockSize);
      *failure = kSendRefused;
      failed = *error != 0;
    }
    if (bytes) GlobalUnlock(block);
  }
  CloseClipboard();
  return failed;
}

}  // namespace

void SendClipboardToFriend(int32_t index, bool synthesiseCopy) {
  if (index < 0 || index >= Friends.count) return;
  const Friend& to = Friends.items[index];
  const char* name = to.name ? to.name : "";
  char16_t notice[kNoticeTextSize];
  if (to.sendSocket == kInvalidSocket) {
    ComposeSendFailureText(notice, kSendReceiveOnly, name, 0, nullptr);
    ShowNotice(notice);
    return;
  }
  if (synthesiseCopy && GetFocusedWindow()) {
    DWORD sequence = GetClipboardSequenceNumber();
    SendCtrlChord('C');
    // Nothing selected, or a window that does not copy: the clipboard's old text is
    // not what the user chose to send.
    if (!WaitForCopy(sequence)) {
      ComposeSendFailureText(notice, kSendNothingCopied, name, 0, nullptr);
      ShowNotice(notice);
      return;
    }
  }
  SendFailure failure = kSendNoText;
  uint32_t size = 0;
  int error = 0;
  if (!SendClipboardText(to, &failure, &size, &error)) return;
  wchar_t message[200];
  SystemMessage(static_cast<DWORD>(error), message, ARRAYSIZE(message));
  if (failure == kSendRefused) size = static_cast<uint32_t>(error);
  ComposeSendFailureText(notice, failure, name, size, reinterpret_cast<const char16_t*>(message));
  ShowNotice(notice);
}
