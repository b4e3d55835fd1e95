#include "config/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A stand-in for the system's code page that is not Latin-1, so that the tests see which
// bytes took the ANSI road: 0x80 is the euro sign, every other byte widens.
size_t FakeAnsi(const uint8_t* bytes, size_t length, char16_t* out, size_t capacity) {
  for (size_t i = 0; i < length && i < capacity; ++i)
    out[i] = bytes[i] == 0x80 ? u'\u20AC' : static_cast<char16_t>(bytes[i]);
  return length;
}

std::u16string Decode(const std::string& file) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t needed = DecodeIniText(bytes, file.size(), FakeAnsi, nullptr, 0);
  std::u16string text(needed, u'#');
  EXPECT_EQ(DecodeIniText(bytes, file.size(), FakeAnsi, &text[0], text.size()), needed);
  return text;
}

std::string Utf16Le(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return out;
}

std::string Utf16Be(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  return out;
}

const std::u16string kFile =
    u"[Global]\r\nPort=17891\r\n[Friends]\r\nJ\u00FCrgen=10.0.0.1,"
    u"\r\n\u0394\u03AE\u03BC\u03B7\u03C4\u03C1\u03B1=10.0.0.2\r\n\u674E\U0001F600=10.0.0.3";
const std::string kFileUtf8 =
    "[Global]\r\nPort=17891\r\n[Friends]\r\nJ\xC3\xBCrgen=10.0.0.1,\r\n"
    "\xCE\x94\xCE\xAE\xCE\xBC\xCE\xB7\xCF\x84\xCF\x81\xCE\xB1=10.0.0.2\r\n\xE6\x9D\x8E\xF0\x9F\x98\x80=10.0."
    "0.3";

TEST(IniText, ReadsEveryEncodingAsTheSameText) {
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + kFileUtf8},
      {"UTF-8 without a mark", kFileUtf8},
      {"UTF-16 little-endian", "\xFF\xFE" + Utf16Le(kFile)},
      {"UTF-16 big-endian", "\xFE\xFF" + Utf16Be(kFile)},
      {"UTF-16 with an odd last byte", "\xFF\xFE" + Utf16Le(kFile) + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.file), kFile) << c.what;
}

TEST(IniText, BytesThatAreNotUtf8AreAnsi) {
  struct Case {
    const char* what;
    std::string file;
    std::u16string text;
  } cases[] = {
      {"ASCII", "[Friends]\nA=1.2.3.4\n", u"[Friends]\nA=1.2.3.4\n"},
      {"ANSI", "[Friends]\nJ\xFCrgen \x80=1.2.3.4", u"[Friends]\nJ\u00FCrgen \u20AC=1.2.3.4"},
      {"an ANSI line among UTF-8 lines", "[Friends]\n\xE2\x82\xAC=1\r\n\x80\xFC=2\n\xC3\xBC=3",
       u"[Friends]\n\u20AC=1\r\n\u20AC\u00FC=2\n\u00FC=3"},
      // Lines that end with CR alone are lines too: each is UTF-8 or ANSI on its own.
      {"CR line ends", "[Friends]\rK\xC3\xA4tzchen \xF0\x9F\x90\xB1=1\r\x80\xFC=2\r\r\n\xC3\xBC=3",
       u"[Friends]\rK\u00E4tzchen \U0001F431=1\r\u20AC\u00FC=2\r\r\n\u00FC=3"},
      {"a mark and an ANSI line", "\xEF\xBB\xBF[Global]\nName=\x80\xC3\n", u"[Global]\nName=\u20AC\u00C3\n"},
      {"only a UTF-8 mark", "\xEF\xBB\xBF", u""},
      {"empty", "", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.file), c.text) << c.what;
}

TEST(IniText, WritesNoMoreThanItsCapacity) {
  const std::string file = "\xEF\xBB\xBF" + kFileUtf8;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t needed = DecodeIniText(bytes, file.size(), FakeAnsi, nullptr, 0);
  for (size_t capacity = 0; capacity < needed; ++capacity) {
    std::u16string text(needed + 1, u'#');
    EXPECT_EQ(DecodeIniText(bytes, file.size(), FakeAnsi, &text[0], capacity), needed);
    EXPECT_EQ(text.substr(capacity), std::u16string(needed + 1 - capacity, u'#')) << capacity;
  }
}

}  // namespace
