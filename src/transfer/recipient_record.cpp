#include "transfer/recipient_record.h"

size_t PutRecipientRecord(uint8_t* out, uint32_t address) {
  out[0] = kRecordRecipient;
  WriteLittleEndian(out + 1, kRecipientValueSize, 4);
  for (size_t i = 0; i < kRecipientValueSize; ++i)
    out[kRecordHeaderSize + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
  return kRecipientRecordSize;
}

RecipientCheck CheckRecipient(const uint8_t* datagram, const IncomingText& in, uint32_t arrival) {
  RecipientCheck check = kRecipientAbsent;
  for (size_t at = FindRecord(datagram, in, kRecordRecipient); at != 0;) {
    size_t length = static_cast<size_t>(ReadLittleEndian(datagram + at + 1, 4));
    if (length != kRecipientValueSize) return kRecipientOther;
    const uint8_t* value = datagram + at + kRecordHeaderSize;
    uint32_t named = static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
                     static_cast<uint32_t>(value[2]) << 8 | value[3];
    if (named != arrival) return kRecipientOther;
    check = kRecipientMatches;
    at = FindRecord(datagram, in, kRecordRecipient, at + kRecordHeaderSize + length);
  }
  return check;
}
