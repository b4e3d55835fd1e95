// Sending the clipboard's text to a friend as one datagram. A send that does not happen
// is never silent: the report says why, and the main window tells the sender.
#include "transfer/send.h"

#include <windows.h>
#include <winsock2.h>

#include "base/platform_crypto.h"
#include "base/wire_text.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/auth_record.h"
#include "transfer/chord.h"
#include "transfer/cipher_record.h"
#include "transfer/clipboard_open.h"
#include "transfer/outgoing_text.h"
#include "transfer/receipt.h"
#include "transfer/receipts.h"
#include "transfer/recipient_record.h"
#include "transfer/sockets.h"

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
  int sent = sendto(SendSocket, static_cast<const char*>(bytes), static_cast<int>(size), 0,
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

// The one datagram buffer of sends (main thread only).
uint8_t Outgoing[kLargestDatagram];

// The records that go before the seal: the recipient (with a key) and a receipt request
// (while receipts can be heard), with the request's random id.
struct Tail {
  uint8_t bytes[kRecipientRecordSize + kRequestRecordSize];
  uint8_t id[kRequestIdSize];
  bool asking;
};

void AddTail(OutgoingText* text, Tail* tail, const Friend& to, bool keyed) {
  size_t length = keyed ? PutRecipientRecord(tail->bytes, to.address) : 0;
  tail->asking = ReceiptsHeard() && PlatformRandom(tail->id, sizeof tail->id);
  if (tail->asking) length += PutRequestRecord(tail->bytes + length, tail->id);
  text->tail = tail->bytes;
  text->tailLength = length;
}

// The request goes when it costs the text nothing (see PlanAskingReceipt).
ClipLayout PlanWithTail(OutgoingText* text, Tail* tail) {
  if (!tail->asking) return PlanClipDatagram(*text);
  return PlanAskingReceipt(text, kLargestDatagram, &tail->asking);
}

// Sends the datagram laid out in Outgoing; one that asked for a receipt waits for it.
SendOutcome SendOutgoing(const Friend& to, size_t size, const Tail& tail) {
  SendOutcome outcome = SendDatagram(to, Outgoing, size);
  if (outcome.sent && tail.asking)
    AwaitReceipt(tail.id, static_cast<int32_t>(&to - Friends.items), Outgoing, size);
  return outcome;
}

// With a shared key and encryption on, only the text's UTF-8 form travels, encrypted;
// nothing goes when the platform cannot encrypt.
SendOutcome SendEncrypted(const Friend& to, const uint8_t* utf8, size_t utf8Length) {
  if (!ClipKeyReady) return Failed(kSendKeyUnusable, 0);
  OutgoingText text = EncryptedOutgoing(utf8Length);
  Tail tail;
  AddTail(&text, &tail, to, true);
  ClipLayout layout = PlanWithTail(&text, &tail);
  if (!layout.fits) return Failed(kSendTooLarge, static_cast<uint32_t>(layout.size));
  WriteClipDatagram(Outgoing, text, layout);
  uint8_t nonce[kAeadNonceSize];
  CipherSeal seal = {PlatformAesGcmSeal, ClipKey, WallClockMs(), nonce, 0};
  if (!PlatformRandom(nonce, sizeof nonce) || !FillCipherRecord(Outgoing, layout, utf8, utf8Length, seal))
    return Failed(kSendKeyUnusable, 0);
  return SendOutgoing(to, layout.size, tail);
}

bool Encrypting() {
  return SharedKeyStatus != kNoSharedKey && EncryptClips;
}

// Lays the text out in one datagram (sealed with a shared key) and sends it, or not at
// all when the key could not be had or the datagram would not fit in one; the size
// named then is that of the smallest datagram the text could go in. With a key the
// recipient goes inside what the tag covers: no other computer takes the datagram.
SendOutcome SendText(const Friend& to, OutgoingText text) {
  bool keyed = SharedKeyStatus != kNoSharedKey;
  if (keyed && SharedKeyStatus != kSharedKeyReady) return Failed(kSendKeyUnusable, 0);
  if (Encrypting()) return SendEncrypted(to, text.utf8, text.utf8Length);
  Tail tail;
  AddTail(&text, &tail, to, keyed);
  if (keyed) {
    text.sealType = kAuthRecordType;
    text.sealValueSize = kAuthValueSize;
  }
  ClipLayout layout = PlanWithTail(&text, &tail);
  if (!layout.fits) return Failed(kSendTooLarge, static_cast<uint32_t>(layout.size));
  WriteClipDatagram(Outgoing, text, layout);
  if (keyed) {
    uint8_t nonce[kAuthNonceSize];
    AuthSeal seal = {PlatformHmacSha256, SharedKey, kSharedKeySize, WallClockMs(), nonce, 0};
    if (!PlatformRandom(nonce, sizeof nonce) || !FillAuthRecord(Outgoing, layout, seal))
      return Failed(kSendKeyUnusable, 0);
  }
  return SendOutgoing(to, layout.size, tail);
}

// Without a key a clipboard block goes out as it is (with a receipt request when it takes
// one); with one, its text and extension
// (when it holds a well-formed one) go sealed, or its text encrypted: the UTF-8 record's
// when it has one, otherwise its ANSI text read in the system's code page.
SendOutcome SendBlock(const Friend& to, const void* bytes, SIZE_T size) {
  const uint8_t* block = static_cast<const uint8_t*>(bytes);
  IncomingText in = ReadClipDatagram(block, size);
  if (SharedKeyStatus == kNoSharedKey) {
    // A block whose NUL is followed by nothing but zeros (the system rounds a block's
    // size up) or by a well-formed extension takes a receipt request after it; any other
    // goes byte for byte, unconfirmed.
    bool padded = in.hasNul;
    for (size_t i = in.ansiLength + 1; padded && i < size; ++i) padded = block[i] == 0;
    if (!ReceiptsHeard() || !(padded || in.hasExtension)) return SendDatagram(to, bytes, size);
    return SendText(to, ResendableText(block, size, in));
  }
  if (!Encrypting()) return SendText(to, ResendableText(block, size, in));
  if (in.utf8) {
    OutgoingText text = {};
    text.utf8 = in.utf8;
    text.utf8Length = in.utf8Length;
    return SendText(to, text);
  }
  UnicodeText forms;
  size_t smallest = 0;
  RenderResult rendered = RenderAnsiText(block, in.ansiLength, &forms, &smallest);
  if (rendered == kRenderTooLarge) return Failed(kSendTooLarge, static_cast<uint32_t>(smallest));
  if (rendered == kRenderNoMemory) return Failed(kSendRefused, ERROR_NOT_ENOUGH_MEMORY);
  SendOutcome outcome = SendText(to, UnicodeOutgoing(forms));
  FreeUnicodeText(&forms);
  return outcome;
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
  UnicodeText text;
  size_t smallest = 0;
  RenderResult rendered = kRenderNoMemory;
  {
    LockedBlock locked(block);
    const char16_t* units = static_cast<const char16_t*>(locked.bytes);
    if (!units) return Failed(kSendNoText, 0);
    size_t length = 0;
    while (length < limit && units[length]) ++length;
    rendered = RenderUnicodeText(units, length, &text, &smallest);
  }
  if (rendered == kRenderTooLarge) return Failed(kSendTooLarge, static_cast<uint32_t>(smallest));
  if (rendered == kRenderNoMemory) return Failed(kSendRefused, ERROR_NOT_ENOUGH_MEMORY);
  SendOutcome outcome = SendText(to, UnicodeOutgoing(text));
  FreeUnicodeText(&text);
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
  if (to.reach != kReachSendable)
    return Failed(to.reach == kReachBadAddress ? kSendBadAddress : kSendReceiveOnly, 0);
  if (SendSocket == INVALID_SOCKET) return Failed(kSendRefused, SendSocketError);  // names why it is missing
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
