// The clip datagram: the sender's ANSI text and its NUL, then, only when that text lost
// characters, an extension that carries the whole text in UTF-8. A peer that knows
// nothing of the extension reads the ANSI text and ignores what follows its NUL.
//
//   datagram  = ansi-text NUL [extension]
//   extension = "TSX1" record...
//   record    = type (1 byte) length (4 bytes, little-endian) value (length bytes)
//   type 0x01 = the whole text in UTF-8, no NUL, valid UTF-8
#pragma once

#include <cstddef>
#include <cstdint>

// The most that one UDP datagram over IPv4 carries.
constexpr size_t kLargestDatagram = 65507;
constexpr uint8_t kExtensionMagic[4] = {0x54, 0x53, 0x58, 0x31};
constexpr uint8_t kRecordUtf8Text = 0x01;
constexpr size_t kRecordHeaderSize = 5;
// The bytes a datagram with the UTF-8 record holds besides the two texts.
constexpr size_t kUtf8DatagramOverhead = 1 + sizeof kExtensionMagic + kRecordHeaderSize;

struct OutgoingText {
  const uint8_t* ansi;  // the ANSI rendering, without a NUL
  size_t ansiLength;
  bool ansiLossy;       // the rendering lost characters
  const uint8_t* utf8;  // the whole text in UTF-8 (valid, no NUL); read only when ansiLossy
  size_t utf8Length;
};

// Whether the datagram carries the UTF-8 record: only when the ANSI text lost characters
// and both texts fit in one datagram.
bool CarriesUtf8Text(const OutgoingText& text);
// The datagram's size: the ANSI text, its NUL and, when CarriesUtf8Text, the extension.
// The ANSI text alone may exceed kLargestDatagram; such a datagram cannot be sent.
size_t ClipDatagramSize(const OutgoingText& text);
// Writes the datagram into ClipDatagramSize(text) bytes.
void WriteClipDatagram(uint8_t* out, const OutgoingText& text);

struct IncomingText {
  size_t ansiLength;  // bytes before the first NUL, the whole count when there is none
  bool hasNul;
  bool hasExtension;    // the bytes after the NUL are a well-formed extension
  const uint8_t* utf8;  // the UTF-8 record's value inside the datagram, or nullptr
  size_t utf8Length;
};

// Reads a datagram of count bytes. An extension that is malformed (another magic, a
// length past the end, bytes left over, a UTF-8 record that is not valid UTF-8 or holds
// a NUL) makes it a datagram of the old kind: hasExtension false, no UTF-8 text.
// Records of other types are skipped; of several UTF-8 records the first is the text.
IncomingText ReadClipDatagram(const uint8_t* bytes, size_t count);
