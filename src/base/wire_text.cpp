#include "base/wire_text.h"

#include <cstring>

#include "base/utf_text.h"

namespace {

// Walks the records from at to the end; false when they do not fill the bytes exactly or
// a UTF-8 record is not valid text.
bool ReadRecords(const uint8_t* bytes, size_t at, size_t count, IncomingText* text) {
  while (at < count) {
    if (count - at < kRecordHeaderSize) return false;
    uint8_t type = bytes[at];
    uint64_t valueLength = ReadLittleEndian(bytes + at + 1, 4);
    if (valueLength > count - at - kRecordHeaderSize) return false;
    const uint8_t* value = bytes + at + kRecordHeaderSize;
    text->lastRecordAt = at;
    text->lastRecordType = type;
    text->lastRecordLength = static_cast<size_t>(valueLength);
    at += kRecordHeaderSize + text->lastRecordLength;
    if (type != kRecordUtf8Text) continue;
    if (std::memchr(value, 0, text->lastRecordLength) || !IsValidUtf8(value, text->lastRecordLength))
      return false;
    if (!text->utf8) {
      text->utf8 = value;
      text->utf8Length = text->lastRecordLength;
    }
  }
  return true;
}

// Copies count bytes unless they are already in place; the ranges may overlap.
uint8_t* Put(uint8_t* out, const uint8_t* bytes, size_t count) {
  if (count && out != bytes) std::memmove(out, bytes, count);
  return out + count;
}

uint8_t* PutRecordHeader(uint8_t* out, uint8_t type, size_t valueLength) {
  out[0] = type;
  WriteLittleEndian(out + 1, valueLength, 4);
  return out + kRecordHeaderSize;
}

}  // namespace

uint64_t ReadLittleEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

void WriteLittleEndian(uint8_t* bytes, uint64_t value, size_t count) {
  for (size_t i = 0; i < count; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

bool NeedsUtf8Record(const uint8_t* utf8, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (utf8[i] >= 0x80) return true;
  return false;
}

ClipLayout PlanClipDatagram(const OutgoingText& text, size_t capacity) {
  bool sealed = text.sealType != 0;
  size_t seal = sealed ? kRecordHeaderSize + text.sealValueSize : 0;
  size_t records = text.recordsLength;
  if (text.utf8 && NeedsUtf8Record(text.utf8, text.utf8Length))
    records += kRecordHeaderSize + text.utf8Length;
  bool extended = sealed || text.tailLength != 0;
  ClipLayout layout = {};
  layout.withRecords = records != 0;
  layout.withMagic = layout.withRecords || extended;
  size_t head = text.ansiLength + 1 + (layout.withMagic ? kExtensionMagicSize : 0);
  layout.size = head + records + text.tailLength + seal;
  layout.fits = layout.size <= capacity && records <= capacity && text.ansiLength < capacity;
  if (!layout.fits && layout.withRecords) {
    // Too long with its records: the ANSI text goes alone, with the tail and the seal.
    layout.withRecords = false;
    layout.withMagic = extended;
    head = text.ansiLength + 1 + (extended ? kExtensionMagicSize : 0);
    layout.size = head + text.tailLength + seal;
    layout.fits = layout.size <= capacity;
  }
  layout.sealAt = sealed ? layout.size - seal : 0;
  return layout;
}

void WriteClipDatagram(uint8_t* out, const OutgoingText& text, const ClipLayout& layout) {
  out = Put(out, text.ansi, text.ansiLength);
  *out++ = 0;
  if (!layout.withMagic) return;
  out = Put(out, kExtensionMagic, kExtensionMagicSize);
  if (layout.withRecords) {
    if (text.utf8 && NeedsUtf8Record(text.utf8, text.utf8Length)) {
      out = PutRecordHeader(out, kRecordUtf8Text, text.utf8Length);
      out = Put(out, text.utf8, text.utf8Length);
    }
    out = Put(out, text.records, text.recordsLength);
  }
  out = Put(out, text.tail, text.tailLength);
  if (text.sealType != 0) PutRecordHeader(out, text.sealType, text.sealValueSize);
}

IncomingText ReadClipDatagram(const uint8_t* bytes, size_t count) {
  IncomingText text = {};
  text.ansiLength = count;
  const void* nul = count ? std::memchr(bytes, 0, count) : nullptr;
  if (!nul) return text;
  text.ansiLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
  text.hasNul = true;
  size_t magic = text.ansiLength + 1;
  if (count - magic < kExtensionMagicSize ||
      std::memcmp(bytes + magic, kExtensionMagic, kExtensionMagicSize) != 0)
    return text;
  IncomingText extended = text;
  extended.recordsAt = magic + kExtensionMagicSize;
  if (!ReadRecords(bytes, extended.recordsAt, count, &extended)) return text;
  extended.hasExtension = true;
  return extended;
}

size_t FindRecord(const uint8_t* bytes, const IncomingText& in, uint8_t type, size_t from) {
  if (!in.hasExtension || in.lastRecordAt == 0) return 0;
  size_t at = from ? from : in.recordsAt;
  while (at <= in.lastRecordAt) {
    if (bytes[at] == type) return at;
    at += kRecordHeaderSize + static_cast<size_t>(ReadLittleEndian(bytes + at + 1, 4));
  }
  return 0;
}

OutgoingText ResendableText(const uint8_t* bytes, size_t count, const IncomingText& in) {
  OutgoingText text = {};
  text.ansi = bytes;
  text.ansiLength = in.ansiLength;
  if (in.hasExtension) {
    text.records = bytes + in.recordsAt;
    text.recordsLength = count - in.recordsAt;
  }
  return text;
}
