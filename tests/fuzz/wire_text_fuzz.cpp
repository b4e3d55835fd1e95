// Fuzzes the reading of a clip datagram as it arrives from anyone on the network: what
// the reader reports must lie inside the datagram, a UTF-8 text must be valid and
// convert to UTF-16 and back unchanged, and a datagram written from what was read must
// read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/utf_text.h"
#include "base/wire_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestDatagram) return -1;
  IncomingText text = ReadClipDatagram(data, size);
  if (text.ansiLength > size || std::memchr(data, 0, text.ansiLength)) abort();
  if (text.hasNul != (text.ansiLength < size)) abort();
  if (!text.hasExtension && text.utf8) abort();
  if (!text.utf8) return 0;

  if (text.utf8 < data + text.ansiLength || text.utf8 + text.utf8Length > data + size) abort();
  if (!IsValidUtf8(text.utf8, text.utf8Length) || std::memchr(text.utf8, 0, text.utf8Length)) abort();
  std::vector<char16_t> wide(Utf8ToUtf16(text.utf8, text.utf8Length, nullptr, 0) + 1);
  size_t units = Utf8ToUtf16(text.utf8, text.utf8Length, wide.data(), wide.size());
  std::vector<uint8_t> back(text.utf8Length + 1);
  if (Utf16ToUtf8(wide.data(), units, back.data(), back.size()) != text.utf8Length) abort();
  if (std::memcmp(back.data(), text.utf8, text.utf8Length) != 0) abort();

  OutgoingText out = {};
  out.ansi = data;
  out.ansiLength = text.ansiLength;
  out.utf8 = text.utf8;
  out.utf8Length = text.utf8Length;
  ClipLayout layout = PlanClipDatagram(out);
  // It came in one datagram with more around it; pure ASCII goes without its record.
  if (!layout.fits || layout.withRecords != NeedsUtf8Record(text.utf8, text.utf8Length)) abort();
  if (!layout.withRecords) return 0;
  std::vector<uint8_t> datagram(layout.size);
  WriteClipDatagram(datagram.data(), out, layout);
  IncomingText again = ReadClipDatagram(datagram.data(), datagram.size());
  if (again.ansiLength != text.ansiLength || !again.utf8 || again.utf8Length != text.utf8Length ||
      std::memcmp(again.utf8, text.utf8, text.utf8Length) != 0)
    abort();
  return 0;
}
