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
      {"bytes widen without a code page", "J\xF6rg", std::string("\xE9\x80\xFF", 3),
       u"You received text from J\u00F6rg  (3 o)\n\"\u00E9\u0080\u00FF ...\""},
      {"whole text cut to 299", longName.c_str(), std::string("x\0", 2),
       (u"You received text from " + Widen(longName)).substr(0, 299)},
  };
  for (const Case& c : cases) EXPECT_EQ(Compose(c.sender, c.payload), c.expected) << c.what;
}

TEST(ArrivalText, FieldsAreCutToTheirSize) {
  const std::u16string text = Widen(std::string(299, 'x'));
  for (size_t size : {128u, 256u, 64u, 1u}) {
    std::u16string field(size + 1, u'#');
    CopyCutText(&field[0], size, text.c_str());
    EXPECT_EQ(std::u16string(field.c_str()), text.substr(0, size - 1)) << size;
    EXPECT_EQ(field[size], u'#') << "written beyond a field of " << size;
  }
}

}  // namespace
