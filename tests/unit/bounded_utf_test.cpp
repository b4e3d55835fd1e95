#include "tray/bounded_utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoundedUtf, CutsOnlyBetweenCharacters) {
  // "a", an emoji (two units, four bytes), "b": each capacity keeps whole characters and
  // nothing after the first one that did not fit.
  const std::u16string wide = u"a\U0001F600b";
  const char* utf8 =
      "a\xF0\x9F\x98\x80"
      "b";
  struct Case {
    size_t capacity;
    std::u16string expected;
  } cases[] = {{1, u""}, {2, u"a"}, {3, u"a"}, {4, u"a\U0001F600"}, {5, u"a\U0001F600b"}};
  for (const Case& c : cases) {
    std::u16string buffer(c.capacity, u'#');
    BoundedText<char16_t> fromWide = StartBoundedText(&buffer[0], c.capacity);
    AppendUtf16(&fromWide, wide.data(), wide.size());
    AppendChar(&fromWide, u'!');  // after a cut the text takes nothing more
    EXPECT_EQ(std::u16string(buffer.c_str()), c.expected) << c.capacity;

    std::u16string decoded(c.capacity, u'#');
    BoundedText<char16_t> fromUtf8 = StartBoundedText(&decoded[0], c.capacity);
    AppendUtf8(&fromUtf8, utf8);
    EXPECT_EQ(std::u16string(decoded.c_str()), c.expected) << c.capacity;
  }

  std::string narrow(5, '#');
  BoundedText<char> bytes = StartBoundedText(&narrow[0], narrow.size());
  AppendUtf8Bytes(&bytes, utf8);
  AppendText(&bytes, ")");
  EXPECT_EQ(std::string(narrow.c_str()), "a");
}

}  // namespace
