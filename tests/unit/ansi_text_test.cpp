#include "base/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds in both builds: Latin-1 natively, code page 1252 under Wine.
TEST(AnsiText, ConvertsBothWaysAndReportsLoss) {
  const std::string ansi = "caf\xE9 \xB5\xFF";
  const std::u16string wide = u"caf\u00E9 \u00B5\u00FF";
  std::u16string back(wide.size(), u'#');
  EXPECT_EQ(AnsiToUtf16(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size(), &back[0], back.size()),
            wide.size());
  EXPECT_EQ(back, wide);

  struct Case {
    std::u16string text;
    std::string ansi;
    bool lossy;
  } cases[] = {
      {wide, ansi, false},
      {u"", "", false},
      {u"a\u03A9b", "a?b", true},
      // A look-alike would hide the loss: the macron letter is not the plain one.
      {u"\u0101", "?", true},
  };
  for (const Case& c : cases) {
    bool lossy = !c.lossy;
    size_t needed = Utf16ToAnsi(c.text.data(), c.text.size(), nullptr, 0, &lossy);
    std::string out(needed, '#');
    Utf16ToAnsi(c.text.data(), c.text.size(), reinterpret_cast<uint8_t*>(&out[0]), out.size(), &lossy);
    EXPECT_EQ(out, c.ansi);
    EXPECT_EQ(lossy, c.lossy);
  }
}

}  // namespace
