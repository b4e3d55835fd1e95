#include "base/utf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::u16string ToUtf16(const std::string& s, size_t capacity = 1000) {
  std::u16string out(capacity, u'#');
  size_t needed = Utf8ToUtf16(Bytes(s), s.size(), &out[0], capacity);
  EXPECT_EQ(needed, Utf8ToUtf16(Bytes(s), s.size(), nullptr, 0));
  return out.substr(0, needed < capacity ? needed : capacity);
}

std::string ToUtf8(const std::u16string& s, size_t capacity = 1000) {
  std::string out(capacity, '#');
  size_t needed = Utf16ToUtf8(s.data(), s.size(), reinterpret_cast<uint8_t*>(&out[0]), capacity);
  return out.substr(0, needed < capacity ? needed : capacity);
}

TEST(UtfText, ValidatesUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII and a NUL", std::string("a\0b", 3), true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"last code point", "\xF4\x8F\xBF\xBF", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"overlong two bytes", "\xC0\x80", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x9F\xBF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead F5", "\xF5\x80\x80\x80", false},
      {"lone continuation", "a\x80", false},
      {"cut sequence at the end", "a\xE2\x82", false},
      {"ANSI byte among ASCII", "J\xFCrgen", false},
      {"FF", "\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(Bytes(c.bytes), c.bytes.size()), c.valid) << c.what;
}

TEST(UtfText, ConvertsBothWays) {
  const std::u16string texts[] = {u"",
                                  u"plain",
                                  u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1",
                                  u"\u4F60\u597D\u4E16\u754C",
                                  u"\U0001F600 \u20AC \u00FC\r\n\t",
                                  u"\uFFFF\U0010FFFF"};
  for (const std::u16string& text : texts) {
    std::string utf8 = ToUtf8(text);
    EXPECT_TRUE(IsValidUtf8(Bytes(utf8), utf8.size()));
    EXPECT_EQ(ToUtf16(utf8), text);
  }
  EXPECT_EQ(ToUtf8(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(UtfText, ReplacesWhatIsNotText) {
  // Lone surrogates, either half, anywhere: the UTF-8 stays valid.
  EXPECT_EQ(ToUtf8(std::u16string(u"a") + char16_t(0xD83D) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D)), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Each ill-formed byte is one replacement character.
  EXPECT_EQ(ToUtf16("J\xFCrgen"), u"J\uFFFDrgen");
  EXPECT_EQ(ToUtf16("\xE2\x82"
                    "a"),
            u"\uFFFD\uFFFDa");
}

TEST(UtfText, WritesOnlyWholeCharacters) {
  // The emoji needs two units and four bytes: it is left out whole when it does not fit,
  // and the room it would have taken is not touched.
  EXPECT_EQ(ToUtf16("a\xF0\x9F\x98\x80"
                    "b",
                    2),
            u"a#");
  EXPECT_EQ(ToUtf8(u"a\U0001F600b", 4), "a###");
  EXPECT_EQ(ToUtf8(u"a\U0001F600b", 5), "a\xF0\x9F\x98\x80");
}

TEST(UtfText, CutsBetweenCharacters) {
  const std::string utf8 =
      "a\xE2\x82\xAC"
      "b";
  for (size_t limit = 0; limit <= 6; ++limit) {
    size_t expected = limit == 0 ? 0 : limit < 4 ? 1 : limit < 5 ? 4 : 5;
    EXPECT_EQ(Utf8CutLength(Bytes(utf8), utf8.size(), limit), expected) << limit;
  }
  EXPECT_EQ(Utf8CutLength(Bytes("\x80\x80"), 2, 1), 1u);  // an ill-formed byte is a character

  const std::u16string utf16 = u"a\U0001F600b";
  size_t cuts[] = {0, 1, 1, 3, 4, 4};
  for (size_t limit = 0; limit <= 5; ++limit)
    EXPECT_EQ(Utf16CutLength(utf16.data(), utf16.size(), limit), cuts[limit]) << limit;
  const std::u16string lone = std::u16string(u"a") + char16_t(0xDE00) + u"b";
  EXPECT_EQ(Utf16CutLength(lone.data(), lone.size(), 1), 1u);

  EXPECT_EQ(Utf16CharactersLength(utf16.data(), utf16.size(), 2), 3u);
  EXPECT_EQ(Utf16CharactersLength(utf16.data(), utf16.size(), 9), 4u);
  EXPECT_EQ(Utf16CharactersLength(lone.data(), lone.size(), 2), 2u);
}

}  // namespace
