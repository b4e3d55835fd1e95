#include "transfer/outgoing_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Sent {
  bool sent;
  std::string ansi;
  bool hasUtf8;
  std::string utf8;
  size_t size;
};

// Renders the text, lays it out and reads the datagram back, as a sender and a receiver.
Sent Send(const std::u16string& text) {
  UnicodeText forms;
  size_t smallest = 0;
  if (RenderUnicodeText(text.data(), text.size(), &forms, &smallest) != kRendered)
    return Sent{false, "", false, "", 0};
  OutgoingText out = UnicodeOutgoing(forms);
  ClipLayout layout = PlanClipDatagram(out);
  EXPECT_TRUE(layout.fits);
  std::vector<uint8_t> datagram(layout.size);
  WriteClipDatagram(datagram.data(), out, layout);
  FreeUnicodeText(&forms);
  IncomingText in = ReadClipDatagram(datagram.data(), datagram.size());
  Sent sent = {true, std::string(reinterpret_cast<char*>(datagram.data()), in.ansiLength), in.utf8 != nullptr,
               "", layout.size};
  if (in.utf8) sent.utf8.assign(reinterpret_cast<const char*>(in.utf8), in.utf8Length);
  EXPECT_TRUE(in.hasNul);
  EXPECT_EQ(in.hasExtension, in.utf8 != nullptr);
  return sent;
}

TEST(OutgoingText, AsciiTextIsTheOldDatagram) {
  for (const std::u16string& text : {std::u16string(u""), std::u16string(u"plain \r\n\tend~")}) {
    Sent out = Send(text);
    EXPECT_TRUE(out.sent);
    EXPECT_FALSE(out.hasUtf8);
    EXPECT_EQ(out.size, text.size() + 1);
    EXPECT_EQ(out.ansi, std::string(text.begin(), text.end()));
  }
}

// Any character outside ASCII brings the UTF-8 form, whether the sender's code page holds
// it or not: the receiver's code page may read the ANSI bytes as other characters. The
// ANSI parts are the same in Latin-1 (the portable build's stand-in) and code page 1252
// (Wine's), so that the cases hold in both builds.
TEST(OutgoingText, NonAsciiTextCarriesItsUtf8) {
  struct Case {
    std::u16string text;
    std::string ansi;  // empty: the code pages differ
    std::string utf8;
  } cases[] = {
      {u"caf\u00E9 \u00B5", "caf\xE9 \xB5", "caf\xC3\xA9 \xC2\xB5"},
      {u"\u0391\u03B8\u03AE\u03BD\u03B1", "?????", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {u"\u4F60\u597D", "??", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {u"x \U0001F600 \u00E9", "", "x \xF0\x9F\x98\x80 \xC3\xA9"},
      // A lone surrogate travels as U+FFFD.
      {std::u16string(u"a") + char16_t(0xD800), "a?", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Sent out = Send(c.text);
    EXPECT_TRUE(out.hasUtf8);
    if (!c.ansi.empty()) {
      EXPECT_EQ(out.ansi, c.ansi);
    }
    EXPECT_EQ(out.utf8, c.utf8);
  }
}

TEST(OutgoingText, LargestTextsThatCarryTheirUtf8) {
  // One byte a character in the ANSI part: Latin and Greek take 3 bytes a character in
  // all, CJK 4.
  struct Case {
    char16_t character;
    size_t largest;
  } cases[] = {{u'\u00E9', 21832}, {u'\u03A9', 21832}, {u'\u4E2D', 16374}};
  for (const Case& c : cases) {
    Sent fits = Send(std::u16string(c.largest, c.character));
    EXPECT_TRUE(fits.hasUtf8);
    EXPECT_LE(fits.size, kLargestDatagram);
    Sent over = Send(std::u16string(c.largest + 1, c.character));
    EXPECT_TRUE(over.sent);
    EXPECT_FALSE(over.hasUtf8);
    EXPECT_EQ(over.size, c.largest + 2);
  }
  EXPECT_TRUE(Send(std::u16string(kLargestDatagram - 1, u'a')).sent);
  // Too large: nothing is made, and the size says how large the datagram would be.
  for (char16_t character : {u'a', u'\u4E2D'}) {
    UnicodeText forms;
    size_t smallest = 0;
    std::u16string tooLarge(kLargestDatagram, character);
    EXPECT_EQ(RenderUnicodeText(tooLarge.data(), tooLarge.size(), &forms, &smallest), kRenderTooLarge);
    EXPECT_EQ(forms.ansi, nullptr);
    EXPECT_EQ(smallest, kLargestDatagram + 1);
  }
}

}  // namespace
