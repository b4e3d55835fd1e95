#include "transfer/outgoing_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/wire_text.h"

namespace {

struct Sent {
  bool sent;
  std::string ansi;
  bool hasUtf8;
  std::string utf8;
  size_t size;
};

Sent Send(const std::u16string& text) {
  size_t size = 0;
  uint8_t* datagram = ComposeUnicodeDatagram(text.data(), text.size(), &size);
  if (!datagram) return Sent{false, "", false, "", 0};
  IncomingText in = ReadClipDatagram(datagram, size);
  Sent out = {true, std::string(reinterpret_cast<char*>(datagram), in.ansiLength), in.utf8 != nullptr, "",
              size};
  if (in.utf8) out.utf8.assign(reinterpret_cast<const char*>(in.utf8), in.utf8Length);
  EXPECT_TRUE(in.hasNul);
  EXPECT_EQ(in.hasExtension, in.utf8 != nullptr);
  std::free(datagram);
  return out;
}

// Characters that are the same in Latin-1 (the portable build's stand-in) and code page
// 1252 (Wine's), so that the cases hold in both builds.
TEST(OutgoingText, AnsiSafeTextIsTheOldDatagram) {
  for (const std::u16string& text : {std::u16string(u""), std::u16string(u"caf\u00E9 \u00B5\r\n\tend")}) {
    Sent out = Send(text);
    EXPECT_TRUE(out.sent);
    EXPECT_FALSE(out.hasUtf8);
    EXPECT_EQ(out.size, text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(out.ansi[i]), text[i]);
  }
}

TEST(OutgoingText, LossyTextCarriesItsUtf8) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"\u0391\u03B8\u03AE\u03BD\u03B1", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {u"\u4F60\u597D", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {u"x \U0001F600 \u00E9", "x \xF0\x9F\x98\x80 \xC3\xA9"},
      // A lone surrogate travels as U+FFFD.
      {std::u16string(u"a") + char16_t(0xD800), "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    Sent out = Send(c.text);
    EXPECT_TRUE(out.hasUtf8);
    EXPECT_EQ(out.utf8, c.utf8);
    EXPECT_NE(out.ansi.find('?'), std::string::npos);
  }
}

TEST(OutgoingText, LargestTextsThatCarryTheirUtf8) {
  // One '?' a character in the ANSI part: Greek takes 3 bytes a character in all, CJK 4.
  struct Case {
    char16_t character;
    size_t largest;
  } cases[] = {{u'\u03A9', 21832}, {u'\u4E2D', 16374}};
  for (const Case& c : cases) {
    Sent fits = Send(std::u16string(c.largest, c.character));
    EXPECT_TRUE(fits.hasUtf8);
    EXPECT_LE(fits.size, kLargestDatagram);
    Sent over = Send(std::u16string(c.largest + 1, c.character));
    EXPECT_TRUE(over.sent);
    EXPECT_FALSE(over.hasUtf8);
    EXPECT_EQ(over.ansi, std::string(c.largest + 1, '?'));
  }
  EXPECT_TRUE(Send(std::u16string(kLargestDatagram - 1, u'a')).sent);
  EXPECT_FALSE(Send(std::u16string(kLargestDatagram, u'a')).sent);
  // Too large: nothing is made, and the size says how large the datagram would be.
  size_t size = 0;
  std::u16string tooLarge(kLargestDatagram, u'\u4E2D');
  EXPECT_EQ(ComposeUnicodeDatagram(tooLarge.data(), tooLarge.size(), &size), nullptr);
  EXPECT_EQ(size, kLargestDatagram + 1);
}

}  // namespace
