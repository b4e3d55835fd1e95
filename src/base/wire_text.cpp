#include "base/wire_text.h"

#include <cstring>

#include "base/utf_text.h"

namespace {

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLittleEndian32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Walks the records after the magic; false when they do not fill the bytes exactly or a
// UTF-8 record is not valid text.
bool ReadRecords(const uint8_t* bytes, size_t length, IncomingText* text) {
  size_t at = 0;
  while (at < length) {
    if (length - at < kRecordHeaderSize) return false;
    uint8_t type = bytes[at];
    uint32_t valueLength = ReadLittleEndian32(bytes + at + 1);
    at += kRecordHeaderSize;
    if (valueLength > length - at) return false;
    const uint8_t* value = bytes + at;
    at += valueLength;
    if (type != kRecordUtf8Text) continue;
    if (std::memchr(value, 0, valueLength) || !IsValidUtf8(value, valueLength)) return false;
    if (!text->utf8) {
      text->utf8 = value;
      text->utf8Length = valueLength;
    }
  }
  return true;
}

}  // namespace

bool CarriesUtf8Text(const OutgoingText& text) {
  return text.ansiLossy && text.ansiLength <= kLargestDatagram - kUtf8DatagramOverhead &&
         text.utf8Length <= kLargestDatagram - kUtf8DatagramOverhead - text.ansiLength;
}

size_t ClipDatagramSize(const OutgoingText& text) {
  if (!CarriesUtf8Text(text)) return text.ansiLength + 1;
  return text.ansiLength + kUtf8DatagramOverhead + text.utf8Length;
}

void WriteClipDatagram(uint8_t* out, const OutgoingText& text) {
  if (text.ansiLength) std::memcpy(out, text.ansi, text.ansiLength);
  out += text.ansiLength;
  *out++ = 0;
  if (!CarriesUtf8Text(text)) return;
  std::memcpy(out, kExtensionMagic, sizeof kExtensionMagic);
  out += sizeof kExtensionMagic;
  *out++ = kRecordUtf8Text;
  WriteLittleEndian32(out, static_cast<uint32_t>(text.utf8Length));
  out += 4;
  if (text.utf8Length) std::memcpy(out, text.utf8, text.utf8Length);
}

IncomingText ReadClipDatagram(const uint8_t* bytes, size_t count) {
  IncomingText text = {count, false, false, nullptr, 0};
  const void* nul = count ? std::memchr(bytes, 0, count) : nullptr;
  if (!nul) return text;
  text.ansiLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
  text.hasNul = true;
  const uint8_t* rest = bytes + text.ansiLength + 1;
  size_t restLength = count - text.ansiLength - 1;
  if (restLength < sizeof kExtensionMagic || std::memcmp(rest, kExtensionMagic, sizeof kExtensionMagic) != 0)
    return text;
  IncomingText extended = text;
  if (!ReadRecords(rest + sizeof kExtensionMagic, restLength - sizeof kExtensionMagic, &extended))
    return text;
  extended.hasExtension = true;
  return extended;
}
