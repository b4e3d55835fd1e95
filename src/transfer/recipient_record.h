// The recipient record of shared-key datagrams: type 0x04, length 4, the IPv4 address the
// sender addressed (in network byte order, as it travels in an IP header). It lies inside
// what the tag or the encryption covers, so that a datagram recorded on its way to one
// computer is refused by every other, the sender's own included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire_text.h"

const size_t kRecipientValueSize = 4;
const size_t kRecipientRecordSize = kRecordHeaderSize + kRecipientValueSize;  // 9

// Writes the record naming address (host byte order) at out; returns the bytes written.
size_t PutRecipientRecord(uint8_t* out, uint32_t address);

enum RecipientCheck {
  kRecipientMatches,  // every recipient record names the address it arrived on
  kRecipientAbsent,   // the datagram names no recipient (a sender from before the record)
  kRecipientOther,    // a recipient record names another address, or is no 4 bytes long
};
// What the recipient records of a datagram say about arrival, the address (host byte
// order) the datagram was sent to as the receiving system reports it.
RecipientCheck CheckRecipient(const uint8_t* datagram, const IncomingText& in, uint32_t arrival);
