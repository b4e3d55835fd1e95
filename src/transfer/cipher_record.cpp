#include "transfer/cipher_record.h"

#include <cstring>

#include "base/utf_text.h"
#include "transfer/recipient_record.h"

const char kEncryptedNotice[] = "[encrypted clip: set the same SharedKey in Tessaloranth.ini to read it]";
const size_t kEncryptedNoticeLength = sizeof kEncryptedNotice - 1;

namespace {

const size_t kNonceOffset = kRecordHeaderSize + kCipherClockSize;  // within the record
const size_t kCipherOffset = kNonceOffset + kAeadNonceSize;

bool EndsWithCipherRecord(const IncomingText& in) {
  return in.hasExtension && in.lastRecordAt != 0 && in.lastRecordType == kRecordEncryptedText;
}

}  // namespace

OutgoingText EncryptedOutgoing(size_t utf8Length) {
  OutgoingText text = {};
  text.ansi = reinterpret_cast<const uint8_t*>(kEncryptedNotice);
  text.ansiLength = kEncryptedNoticeLength;
  text.sealType = kRecordEncryptedText;
  text.sealValueSize = kCipherOverhead + utf8Length;
  return text;
}

bool FillCipherRecord(uint8_t* datagram, const ClipLayout& layout, const uint8_t* utf8, size_t utf8Length,
                      const CipherSeal& seal) {
  uint8_t* record = datagram + layout.sealAt;
  WriteLittleEndian(record + kRecordHeaderSize, seal.clockMs, kCipherClockSize);
  std::memcpy(record + kNonceOffset, seal.nonce, kAeadNonceSize);
  size_t aadSize = layout.sealAt + kCipherOffset;
  return seal.seal(seal.key, seal.nonce, datagram, aadSize, utf8, utf8Length, datagram + aadSize,
                   datagram + aadSize + utf8Length);
}

size_t EncryptDatagram(uint8_t* out, size_t capacity, const uint8_t* utf8, size_t utf8Length,
                       const CipherSeal& seal) {
  OutgoingText text = EncryptedOutgoing(utf8Length);
  uint8_t recipient[kRecipientRecordSize];
  if (seal.recipient) {
    text.tail = recipient;
    text.tailLength = PutRecipientRecord(recipient, seal.recipient);
  }
  ClipLayout layout = PlanClipDatagram(text, capacity);
  if (!layout.fits) return 0;
  WriteClipDatagram(out, text, layout);
  return FillCipherRecord(out, layout, utf8, utf8Length, seal) ? layout.size : 0;
}

bool IsEncryptedDatagram(const uint8_t* datagram, size_t size) {
  return EndsWithCipherRecord(ReadClipDatagram(datagram, size));
}

AuthVerdict OpenDatagram(const uint8_t* datagram, size_t size, AeadOpenFunction open, const uint8_t* key,
                         uint64_t nowMs, ReplayCache* cache, uint8_t* out, size_t* contentSize) {
  IncomingText in = ReadClipDatagram(datagram, size);
  if (!EndsWithCipherRecord(in) || in.lastRecordLength < kCipherOverhead || in.utf8) return kAuthMalformed;
  const uint8_t* record = datagram + in.lastRecordAt;
  size_t textLength = in.lastRecordLength - kCipherOverhead;
  size_t aadSize = in.lastRecordAt + kCipherOffset;

  // The text is decrypted where the UTF-8 record's value goes after an empty ANSI part;
  // the codec then lays the content out around it.
  OutgoingText content = {};
  content.utf8 = out + kUtf8DatagramOverhead;
  content.utf8Length = textLength;
  uint8_t* plain = out + kUtf8DatagramOverhead;
  if (!open(key, record + kNonceOffset, datagram, aadSize, datagram + aadSize, textLength,
            datagram + aadSize + textLength, plain))
    return kAuthBadTag;
  if (std::memchr(plain, 0, textLength) || !IsValidUtf8(plain, textLength)) return kAuthMalformed;
  AuthVerdict verdict = CheckFreshness(cache, kRecordEncryptedText, record + kNonceOffset, kAeadNonceSize,
                                       ReadLittleEndian(record + kRecordHeaderSize, kCipherClockSize), nowMs);
  if (verdict != kAuthAccepted) return verdict;
  if (!NeedsUtf8Record(plain, textLength)) {  // ASCII: the text is its own ANSI part
    content.ansi = plain;
    content.ansiLength = textLength;
  }
  ClipLayout layout = PlanClipDatagram(content);
  WriteClipDatagram(out, content, layout);
  *contentSize = layout.size;
  return kAuthAccepted;
}
