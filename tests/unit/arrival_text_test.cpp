#include "tray/arrival_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/received_clip.h"

namespace {

std::u16string Widen(const std::string& s) {
  std::u16string wide;
  for (unsigned char c : s) wide += static_cast<char16_t>(c);
  return wide;
}

std::u16string Compose(const char* sender, const std::string& payload) {
  uint8_t* clip = NewReceivedClip(static_cast<uint32_t>(payload.size()));
  std::memcpy(clip, payload.data(), payload.size());
  SetClipCount(clip, static_cast<uint32_t>(payload.size()));
  char16_t text[kArrivalTextSize];
  std::fill(text, text + kArrivalTextSize, u'#');
  ComposeArrivalText(text, sender, clip);
  FreeReceivedClip(clip);
  return text;
}

TEST(ArrivalText, NamesTheSenderAndPreviewsTheClip) {
  const std::string fortyFive = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI";
  const std::string longName(400, 'n');
  std::string emojis, emojiName = "n";
  std::u16string emojiName16 = u"n";
  for (int i = 0; i < 40; ++i) emojis += "\xF0\x9F\x98\x80";
  for (int i = 0; i < 200; ++i) emojiName += "\xF0\x9F\x98\x80", emojiName16 += u"\U0001F600";
  struct Case {
    const char* what;
    const char* sender;
    std::string payload;
    std::u16string expected;
  } cases[] = {
      {"unknown sender", nullptr, std::string("Hello world\0", 12),
       u"You received text from an unknown user"},
      {"text and its NUL", "Bob", std::string("Hello world\0", 12),
       u"You received text from Bob  (12 o)\n\"Hello world ...\""},
      {"first byte NUL", "Bob", std::string("\0abc", 4), u"You received text from Bob  (4 o)\n\" ...\""},
      {"empty datagram", "Bob", std::string(), u"You received text from Bob  (0 o)\n\" ...\""},
      {"no NUL: bounded by the count", "Al", std::string("abc"),
       u"You received text from Al  (3 o)\n\"abc ...\""},
      {"more than 40 bytes", "Al", fortyFive + '\0',
       u"You received text from Al  (46 o)\n\"" + Widen(fortyFive.substr(0, 40)) + u" ...\""},
      // Bytes that read the same in Latin-1 (the portable build) and code page 1252 (Wine).
      {"ANSI text in the code page, a UTF-8 name", "J\xC3\xB6rg \xE6\x9D\x8E", std::string("\xE9\xB5\xFF", 3),
       u"You received text from J\u00F6rg \u674E  (3 o)\n\"\u00E9\u00B5\u00FF ...\""},
      // The count is the text's, its NUL included: not the extension's bytes.
      {"the UTF-8 record's text", "Al", std::string("??\0TSX1\x01\x06\0\0\0\xE4\xBD\xA0\xE5\xA5\xBD", 18),
       u"You received text from Al  (3 o)\n\"\u4F60\u597D ...\""},
      {"a broken extension: the ANSI text", "Al", std::string("ab\0TSX1\x01\x09\0\0\0\xE4", 13),
       u"You received text from Al  (13 o)\n\"ab ...\""},
      {"40 characters, an emoji being one", "Al", std::string("??\0TSX1\x01\xA0\0\0\0", 12) + emojis,
       u"You received text from Al  (3 o)\n\"" + std::u16string(40, u'#') + u" ...\""},
      {"whole text cut to 299", longName.c_str(), std::string("x\0", 2),
       (u"You received text from " + Widen(longName)).substr(0, 299)},
      {"no half emoji at the cut", emojiName.c_str(), std::string("x\0", 2),
       u"You received text from " + emojiName16.substr(0, 298 - 23)},
  };
  std::u16string fortyEmojis;
  for (int i = 0; i < 40; ++i) fortyEmojis += u"\U0001F600";
  for (Case& c : cases) {
    size_t marks = c.expected.find(std::u16string(40, u'#'));
    if (marks != std::u16string::npos) c.expected.replace(marks, 40, fortyEmojis);
    EXPECT_EQ(Compose(c.sender, c.payload), c.expected) << c.what;
  }
}

// The UTF-8 record of text, as a sender whose code page lost it makes it.
std::string Utf8Clip(const std::u16string& text) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6), utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | c >> 12), utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | c >> 18), utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F)), utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  uint32_t n = static_cast<uint32_t>(utf8.size());
  std::string record = std::string("?\0TSX1\x01", 7);
  for (int i = 0; i < 4; ++i) record += static_cast<char>(n >> (8 * i) & 0xFF);
  return record + utf8;
}

// The preview shows the sender's characters and nothing that reorders them, and a cut
// never takes a combining mark away from its base character.
TEST(ArrivalText, PreviewDropsBidiControlsAndKeepsMarksWithTheirBase) {
  const std::u16string head = u"You received text from Al  (2 o)\n\"";
  const std::u16string e39(39, u'e');
  struct Case {
    const char* what;
    std::u16string text;
    std::u16string preview;
  } cases[] = {
      {"an override that would turn the preview around", u"abc\u202Eevil.exe\u202C", u"abcevil.exe"},
      {"every bidirectional control", u"a\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061Cb",
       u"ab"},
      {"a mark on the 40th character goes with it", e39 + u"e\u0301xyz", e39},
      {"a mark within the 40 stays", u"e\u0301" + std::u16string(45, u'x'),
       u"e\u0301" + std::u16string(38, u'x')},
      {"an emoji with its skin tone at the cut", e39 + u"\U0001F44D\U0001F3FD", e39},
      {"a base with more marks than fit keeps 40 of them", u"a" + std::u16string(60, u'\u0301'),
       u"a" + std::u16string(39, u'\u0301')},
      {"controls do not count toward the 40", std::u16string(50, u'\u200F') + u"hi", u"hi"},
  };
  for (const Case& c : cases) {
    std::u16string composed = Compose("Al", Utf8Clip(c.text));
    EXPECT_EQ(composed, head + c.preview + u" ...\"") << c.what;
  }
}

TEST(ArrivalText, FieldsAreCutToTheirSize) {
  const std::u16string text = Widen(std::string(299, 'x'));
  for (size_t size : {128u, 256u, 64u, 1u}) {
    std::u16string field(size + 1, u'#');
    CopyCutText(&field[0], size, text.c_str());
    EXPECT_EQ(std::u16string(field.c_str()), text.substr(0, size - 1)) << size;
    EXPECT_EQ(field[size], u'#') << "written beyond a field of " << size;
  }
  // A surrogate pair that would end at the last unit is left out whole.
  const std::u16string pairs = u"x\U0001F600\U0001F600";
  std::u16string field(5, u'#');
  CopyCutText(&field[0], 4, pairs.c_str());
  EXPECT_EQ(std::u16string(field.c_str()), u"x\U0001F600");
}

}  // namespace
