#include "base/wire_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::string LittleEndian32(uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

std::string Record(uint8_t type, const std::string& value) {
  return std::string(1, static_cast<char>(type)) + LittleEndian32(static_cast<uint32_t>(value.size())) +
         value;
}

// The datagram of a text in its two forms; its size when it does not fit, as "#"s.
std::string Encode(const std::string& ansi, const std::string& utf8) {
  OutgoingText text = {};
  text.ansi = Bytes(ansi);
  text.ansiLength = ansi.size();
  text.utf8 = Bytes(utf8);
  text.utf8Length = utf8.size();
  ClipLayout layout = PlanClipDatagram(text);
  std::string datagram(layout.size, '#');
  if (layout.fits) WriteClipDatagram(reinterpret_cast<uint8_t*>(&datagram[0]), text, layout);
  return datagram;
}

// What a receiver takes from the datagram: the ANSI text and the UTF-8 text, if any.
struct Decoded {
  std::string ansi;
  bool hasNul;
  bool hasExtension;
  bool hasUtf8;
  std::string utf8;
};

Decoded Decode(const std::string& datagram) {
  IncomingText text = ReadClipDatagram(Bytes(datagram), datagram.size());
  Decoded out = {datagram.substr(0, text.ansiLength), text.hasNul, text.hasExtension, text.utf8 != nullptr,
                 ""};
  if (text.utf8) out.utf8.assign(reinterpret_cast<const char*>(text.utf8), text.utf8Length);
  return out;
}

const std::string kGreek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
const std::string kCjk = "\xE4\xBD\xA0\xE5\xA5\xBD";
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kMagic = "TSX1";

TEST(WireText, AsciiTextIsTheOldDatagram) {
  EXPECT_EQ(Encode("abc", "abc"), std::string("abc\0", 4));
  EXPECT_EQ(Encode("", ""), std::string(1, '\0'));
  EXPECT_EQ(Encode("a\r\n\tb\x7F", "a\r\n\tb\x7F"), std::string("a\r\n\tb\x7F\0", 7));
  // A text that the sender's code page holds whole still carries its UTF-8 form: the
  // receiver's code page may read those bytes as other characters.
  EXPECT_EQ(Encode("caf\xE9", "caf\xC3\xA9"),
            std::string("caf\xE9\0", 5) + kMagic + Record(kRecordUtf8Text, "caf\xC3\xA9"));
  // A text that cannot carry its UTF-8 form as well goes as ANSI alone.
  const std::string ansi(kLargestDatagram - kUtf8DatagramOverhead, 'a');
  EXPECT_EQ(Encode(ansi, "\xC3\xA9"), ansi + '\0');
  EXPECT_EQ(Encode(std::string(kLargestDatagram, 'a'), "\xC3\xA9"), std::string(kLargestDatagram + 1, '#'));
}

// A Cyrillic (code page 1251) sender's text loses nothing in its own code page, yet a
// Western (1252) receiver would read its ANSI bytes as "\xEF\xF0\xE8\xE2\xE5\xF2"
// (ïðèâåò): the UTF-8 record is what the receiver takes.
TEST(WireText, CodePageTextReachesAnotherCodePageByItsUtf8) {
  const std::string cp1251 = "\xEF\xF0\xE8\xE2\xE5\xF2";
  const std::string utf8 = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // привет
  std::string datagram = Encode(cp1251, utf8);
  EXPECT_EQ(datagram, cp1251 + '\0' + kMagic + Record(kRecordUtf8Text, utf8));
  Decoded received = Decode(datagram);
  EXPECT_EQ(received.ansi, cp1251);  // what an old receiver pastes, as before
  EXPECT_TRUE(received.hasUtf8);
  EXPECT_EQ(received.utf8, utf8);
}

TEST(WireText, LossyTextRoundTrips) {
  struct Case {
    const char* what;
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"Greek", "????????", kGreek},
      {"CJK", "??", kCjk},
      {"emoji", "??", kEmoji},
      {"mixed", "x ? ?? \x80", "x " + kGreek + " " + kCjk + kEmoji + " \xE2\x82\xAC"},
      {"empty ANSI part", "", kCjk},
  };
  for (const Case& c : cases) {
    std::string datagram = Encode(c.ansi, c.utf8);
    EXPECT_EQ(datagram, c.ansi + '\0' + kMagic + Record(kRecordUtf8Text, c.utf8)) << c.what;
    Decoded d = Decode(datagram);
    EXPECT_TRUE(d.hasNul && d.hasExtension && d.hasUtf8) << c.what;
    EXPECT_EQ(d.ansi, c.ansi) << c.what;
    EXPECT_EQ(d.utf8, c.utf8) << c.what;
  }
}

TEST(WireText, LargestTextsFitExactly) {
  // The two texts share what the headers leave of one datagram.
  const size_t shared = kLargestDatagram - kUtf8DatagramOverhead;
  EXPECT_EQ(shared, 65497u);
  for (size_t ansiLength : {size_t(0), size_t(1000), shared - 2}) {
    std::string ansi(ansiLength, '?');
    std::string utf8 = "\xC3\xA9" + std::string(shared - ansiLength - 2, 'u');
    EXPECT_EQ(Encode(ansi, utf8).size(), kLargestDatagram);
    EXPECT_EQ(Decode(Encode(ansi, utf8)).utf8.size(), utf8.size());
    EXPECT_EQ(Encode(ansi, utf8 + 'u'), ansi + '\0') << ansiLength;
  }
}

// Tail records (the recipient, a receipt request) go after the UTF-8 record, and still go
// when the ANSI text must go alone; FindRecord finds each of them.
TEST(WireText, TailRecordsGoWhateverIsLeftOut) {
  const std::string tail = Record(0x04, std::string("\x0A\x4D\x00\x02", 4)) + Record(0x05, "12345678");
  const std::string ansi = "?";
  OutgoingText text = {};
  text.ansi = Bytes(ansi);
  text.ansiLength = 1;
  text.tail = Bytes(tail);
  text.tailLength = tail.size();
  for (size_t utf8Length : {size_t(2), kLargestDatagram}) {
    std::string utf8 = "\xC3\xA9" + std::string(utf8Length - 2, 'u');
    text.utf8 = Bytes(utf8);
    text.utf8Length = utf8.size();
    ClipLayout layout = PlanClipDatagram(text);
    ASSERT_TRUE(layout.fits);
    std::string datagram(layout.size, '#');
    WriteClipDatagram(reinterpret_cast<uint8_t*>(&datagram[0]), text, layout);
    std::string records = layout.withRecords ? Record(kRecordUtf8Text, utf8) : "";
    EXPECT_EQ(layout.withRecords, utf8Length == 2);
    EXPECT_EQ(datagram, std::string("?\0", 2) + kMagic + records + tail);
    IncomingText in = ReadClipDatagram(Bytes(datagram), datagram.size());
    size_t first = FindRecord(Bytes(datagram), in, 0x04);
    EXPECT_EQ(first, 6 + records.size());
    EXPECT_EQ(FindRecord(Bytes(datagram), in, 0x05), first + 9);
    EXPECT_EQ(FindRecord(Bytes(datagram), in, 0x04, first + 9), 0u);
    EXPECT_EQ(FindRecord(Bytes(datagram), in, 0x03), 0u);
  }
}

TEST(WireText, ReadsWhatFollowsTheNul) {
  const std::string text = std::string("??\0", 3) + kMagic;
  struct Case {
    const char* what;
    std::string datagram;
    bool hasExtension;
    std::string utf8;  // empty: no UTF-8 text
  } cases[] = {
      {"other record types are skipped", text + Record(7, "xyz") + Record(1, kCjk) + Record(0xFF, ""), true,
       kCjk},
      {"the first UTF-8 record is the text", text + Record(1, kCjk) + Record(1, kGreek), true, kCjk},
      {"no records", text, true, ""},
      {"unknown records only", text + Record(2, "\xFF"), true, ""},
      // Malformed: the datagram is of the old kind.
      {"other magic", std::string("??\0TSX2", 7) + Record(1, kCjk), false, ""},
      {"magic cut short", std::string("??\0TSX", 6), false, ""},
      {"length past the end", text + Record(1, kCjk).substr(0, 8), false, ""},
      {"length of 2^32 - 1", text + "\x01" + LittleEndian32(0xFFFFFFFF) + kCjk, false, ""},
      {"bytes left over", text + Record(1, kCjk) + "\x01\x00", false, ""},
      {"header cut short", text + Record(1, kCjk) + std::string("\x02\0\0\0", 4), false, ""},
      {"invalid UTF-8", text + Record(1, "\xE4\xBD"), false, ""},
      {"a later invalid UTF-8 record", text + Record(1, kCjk) + Record(1, "\xC0\x80"), false, ""},
      {"a NUL in the text", text + Record(1, std::string("a\0b", 3)), false, ""},
      {"other bytes after the NUL", std::string("??\0junk\0", 8), false, ""},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.datagram);
    EXPECT_EQ(d.ansi, "??") << c.what;
    EXPECT_TRUE(d.hasNul) << c.what;
    EXPECT_EQ(d.hasExtension, c.hasExtension) << c.what;
    EXPECT_EQ(d.hasUtf8, !c.utf8.empty()) << c.what;
    EXPECT_EQ(d.utf8, c.utf8) << c.what;
  }
}

TEST(WireText, OldDatagramsKeepTheirText) {
  Decoded noNul = Decode("abc");
  EXPECT_EQ(noNul.ansi, "abc");
  EXPECT_FALSE(noNul.hasNul || noNul.hasExtension || noNul.hasUtf8);
  Decoded empty = Decode("");
  EXPECT_EQ(empty.ansi, "");
  EXPECT_FALSE(empty.hasNul);
  Decoded plain = Decode(std::string("abc\0", 4));
  EXPECT_EQ(plain.ansi, "abc");
  EXPECT_TRUE(plain.hasNul);
  EXPECT_FALSE(plain.hasExtension || plain.hasUtf8);
}

}  // namespace
