// The About box's three lines.
#include "tray/about_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string About(uint64_t version, const char* date) {
  char text[kAboutTextCapacity];
  size_t length = ComposeAboutText(text, sizeof text, version, date);
  EXPECT_EQ(length, std::string(text).size());
  return text;
}

}  // namespace

TEST(AboutText, VersionCopyrightAndDateLines) {
  EXPECT_EQ(About(0x0001000000000017ull, "Aug 19 2013"),
            "Tessaloranth v1.0.0 build:23\r\n(C) 2026 the authors.\r\nAug 19 2013");
}

TEST(AboutText, EachVersionPartIsItsOwnUnsigned16Bits) {
  struct Case {
    uint64_t version;
    const char* line;
  } cases[] = {
      {0, "Tessaloranth v0.0.0 build:0"},
      {0xFFFFFFFFFFFFFFFFull, "Tessaloranth v65535.65535.65535 build:65535"},
      {0x0002000300040005ull, "Tessaloranth v2.3.4 build:5"},
      {0x8000000000008000ull, "Tessaloranth v32768.0.0 build:32768"},
  };
  for (const Case& c : cases) {
    std::string text = About(c.version, "Jan  1 2026");
    EXPECT_EQ(text.substr(0, text.find('\r')), c.line);
  }
}

TEST(AboutText, CutToASmallBufferWithoutOverrun) {
  std::vector<char> buffer(32, '#');
  size_t length = ComposeAboutText(buffer.data(), 16, 0x0001000000000017ull, "Aug 19 2013");
  EXPECT_EQ(length, 15u);
  EXPECT_EQ(std::string(buffer.data()), "Tessaloranth v1");
  for (size_t i = 16; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#');
}
