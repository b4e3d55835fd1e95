// The clip datagram's codec: the one place that builds a datagram from a text and its
// records to the size budget, and that reads one, deciding once whether its extension is
// well formed and its UTF-8 text valid. Portable: every platform's program links it.
//
//   datagram  = ansi-text NUL [extension]
//   extension = "TSX1" record...
//   record    = type (1 byte) length (4 bytes, little-endian) value (length bytes)
//   type 0x01 = the whole text in UTF-8, no NUL, valid UTF-8
//   type 0x02 = authentication (clock, nonce, MAC of every byte before the MAC)
//   type 0x03 = encrypted text (clock, nonce, ciphertext, tag)
//   type 0x04 = the recipient: the IPv4 address the datagram was sent to
//   type 0x05 = a receipt request: a random id that the receiver answers
//
// A peer that knows nothing of the extension reads the ANSI text and ignores what follows
// its NUL. The sealing records (0x02, 0x03) are always the last record, so that the
// records before them (and any added later) lie inside what their tag covers.
#pragma once

#include <cstddef>
#include <cstdint>

// The most that one UDP datagram over IPv4 carries.
constexpr size_t kLargestDatagram = 65507;
constexpr uint8_t kExtensionMagic[4] = {0x54, 0x53, 0x58, 0x31};
constexpr size_t kExtensionMagicSize = sizeof kExtensionMagic;
constexpr uint8_t kRecordUtf8Text = 0x01;
constexpr uint8_t kRecordAuthentication = 0x02;
constexpr uint8_t kRecordEncryptedText = 0x03;
constexpr uint8_t kRecordRecipient = 0x04;
constexpr uint8_t kRecordReceiptRequest = 0x05;
constexpr size_t kRecordHeaderSize = 5;
// The bytes a datagram with the UTF-8 record holds besides the two texts.
constexpr size_t kUtf8DatagramOverhead = 1 + kExtensionMagicSize + kRecordHeaderSize;

// What a sender puts in a datagram. Buffers stay the caller's.
struct OutgoingText {
  const uint8_t* ansi;  // the ANSI rendering, without a NUL
  size_t ansiLength;
  // The whole text in UTF-8 (valid, no NUL), or nullptr. It travels in a type 0x01 record
  // when it holds any character outside ASCII; pure ASCII text is its ANSI text alone.
  const uint8_t* utf8;
  size_t utf8Length;
  // Whole records carried over as they are (those of a clipboard block's own extension),
  // written after the UTF-8 record; nullptr for none.
  const uint8_t* records;
  size_t recordsLength;
  // Whole records that go whenever the datagram goes (the recipient, a receipt request),
  // written after those above and before the seal; nullptr for none. The seal covers them.
  const uint8_t* tail;
  size_t tailLength;
  // The value size of the record that seals the datagram (written last, by the sealer),
  // 0 for none.
  size_t sealValueSize;
  uint8_t sealType;
};

// How a datagram is laid out. When the text, its UTF-8 record and the records carried
// over do not fit with the seal, they are left out and the ANSI text goes alone (with
// the seal and the tail records); when even that does not fit, fits is false and size is that smallest form.
struct ClipLayout {
  bool fits;
  bool withRecords;  // the UTF-8 record and the records carried over are in
  bool withMagic;    // the datagram has an extension
  size_t size;       // the whole datagram
  size_t sealAt;     // where the seal record's header begins, with sealValueSize
};

ClipLayout PlanClipDatagram(const OutgoingText& text, size_t capacity = kLargestDatagram);
// Writes the datagram that layout describes, the seal's header included and its value
// left to the sealer. out may be text.ansi's own buffer (the text stays where it is).
void WriteClipDatagram(uint8_t* out, const OutgoingText& text, const ClipLayout& layout);

// Whether text should carry its UTF-8 form: it holds a byte outside ASCII.
bool NeedsUtf8Record(const uint8_t* utf8, size_t length);

struct IncomingText {
  size_t ansiLength;  // bytes before the first NUL, the whole count when there is none
  bool hasNul;
  bool hasExtension;    // the bytes after the NUL are a well-formed extension
  const uint8_t* utf8;  // the first UTF-8 record's value inside the datagram, or nullptr
  size_t utf8Length;
  // With hasExtension: the records (after the magic) and the last one, 0 when none.
  size_t recordsAt;
  size_t lastRecordAt;
  uint8_t lastRecordType;
  size_t lastRecordLength;  // the last record's value
};

// Reads a datagram of count bytes. An extension that is malformed (another magic, a
// length past the end, bytes left over, a UTF-8 record that is not valid UTF-8 or holds
// a NUL) makes it a datagram of the old kind: hasExtension false, no UTF-8 text.
// Records of other types are skipped; of several UTF-8 records the first is the text.
IncomingText ReadClipDatagram(const uint8_t* bytes, size_t count);

// What a datagram holds when its extension, if well formed, is carried on: the ANSI text
// and the records after the magic (bytes after the NUL that are no extension left out).
// Finds the first record of type in a datagram whose extension is well formed (in as
// ReadClipDatagram read it), starting at the record that begins at from (0: the first);
// its header's offset, or 0 when there is none.
size_t FindRecord(const uint8_t* bytes, const IncomingText& in, uint8_t type, size_t from = 0);

OutgoingText ResendableText(const uint8_t* bytes, size_t count, const IncomingText& in);

uint64_t ReadLittleEndian(const uint8_t* bytes, size_t count);
void WriteLittleEndian(uint8_t* bytes, uint64_t value, size_t count);
