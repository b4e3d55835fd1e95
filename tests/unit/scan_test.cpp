#include "scan/scan.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr unsigned char kUntouched = 0xAA;

// One destination, filled with a marker so that the bytes a store wrote can be counted.
struct Slot {
  unsigned char bytes[32];
  Slot() { memset(bytes, kUntouched, sizeof bytes); }
  int64_t Signed(int size) const {
    if (size == 2) {
      int16_t v;
      memcpy(&v, bytes, 2);
      return v;
    }
    if (size == 4) {
      int32_t v;
      memcpy(&v, bytes, 4);
      return v;
    }
    int64_t v;
    memcpy(&v, bytes, 8);
    return v;
  }
  int Written() const {
    int n = 0;
    while (n < 32 && bytes[n] != kUntouched) ++n;
    return n;
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes)); }
};

// --- The friend-entry format used by the configuration reader ---------------------------

struct FriendCase {
  const char* text;
  int result;
  int32_t fields[5];  // -7 marks a field that is left untouched
};

TEST(ScanFriendEntry, ReadsAddressAndHotkeyOffset) {
  const FriendCase cases[] = {
      {"192.168.1.10,CTRL+F5", 5, {192, 168, 1, 10, 13}},
      {"192.168.1.10, CTRL+F5", 5, {192, 168, 1, 10, 14}},
      {"192.168.1.20, CTRL+ALT+F5", 5, {192, 168, 1, 20, 14}},
      {"10.0.0.7,F5", 5, {10, 0, 0, 7, 9}},
      {"10.0.0.7", 4, {10, 0, 0, 7, -7}},
      {"10.0.0.7,   ", 5, {10, 0, 0, 7, 12}},  // %n at the end is the text's length
      {"  10 . 0 .0 . 7 ,  F5", 5, {10, 0, 0, 7, 19}},
      {"10.0.x", 2, {10, 0, -7, -7, -7}},
      {"abc", 0, {-7, -7, -7, -7, -7}},
      {"", -1, {-7, -7, -7, -7, -7}},
      {"   ", -1, {-7, -7, -7, -7, -7}},
  };
  for (const FriendCase& c : cases) {
    int32_t f[5] = {-7, -7, -7, -7, -7};
    EXPECT_EQ(ScanString(c.text, "%d.%d.%d.%d,%n", &f[0], &f[1], &f[2], &f[3], &f[4]), c.result) << c.text;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f[i], c.fields[i]) << c.text << " field " << i;
  }
}

// --- Integer directives ----------------------------------------------------------------

struct IntegerCase {
  const char* format;
  const char* text;
  int result;
  int bytes;  // bytes stored (0: none)
  int64_t value;
};

TEST(ScanInteger, ConvertsAndStoresAtItsSize) {
  const IntegerCase cases[] = {
      {"%d", "-12", 1, 4, -12},
      {"%d", "+7", 1, 4, 7},
      {"%D", "42", 1, 4, 42},
      {"%u", "-1", 1, 4, -1},                 // %u takes a sign like %d
      {"%d", "2147483648", 1, 4, INT32_MIN},  // wraps at 32 bits
      {"%3d", "12345", 1, 4, 123},
      {"%hd", "70000", 1, 2, 70000 - 65536},
      {"%ld", "70000", 1, 4, 70000},
      {"%Ld", "70000", 1, 4, 70000},  // "L" widens only the floating store
      {"%I64d", "-5000000000", 1, 8, -5000000000LL},
      {"%o", "178", 1, 4, 017},
      {"%I64o", "-7", 1, 8, -7},
      {"%x", "zz", 1, 4, 0},    // the implied leading 0: no digit is no failure
      {"%x", "0x1f", 1, 4, 0},  // without "#" the prefix is not taken
      {"%X", "fF", 1, 4, 255},
      {"%#x", "0x1F", 1, 4, 31},
      {"%#x", "0X1F", 1, 4, 31},
      {"%#x", "1F", 0, 0, 0},
      {"%I64x", "ff", 1, 8, 255},
      {"%I64x", "123456789a", 1, 8, 0x123456789aLL},
      {"%x", "-1", 1, 4, 0},  // no sign: nothing read, 0 stored
      {"%i", "0x1A", 1, 4, 26},
      {"%i", "012", 1, 4, 10},
      {"%i", "-12", 1, 4, -12},
      {"%i", "-012", 1, 4, -10},
      {"%i", "0", 1, 4, 0},
      {"%1i", "-5", 0, 0, 0},  // the sign uses up the width and is no number
      {"%p", "1F", 1, 4, 31},
      {"%hp", "10000", 1, 4, 0x10000},  // a pointer ignores "h"
      {"%I64p", "100000000", 1, 8, 0x100000000LL},
      {"%d", "abc", 0, 0, 0},
      {"%d", "-", -1, 0, 0},
      {"%d", "", -1, 0, 0},
      {"%x", "", -1, 0, 0},
      {"%0d", "5", 0, 0, 0},  // a width of 0 stops the scan
  };
  for (const IntegerCase& c : cases) {
    Slot slot;
    EXPECT_EQ(ScanString(c.text, c.format, slot.bytes), c.result) << c.format << " on " << c.text;
    EXPECT_EQ(slot.Written(), c.bytes) << c.format << " on " << c.text;
    if (c.bytes > 0) {
      EXPECT_EQ(slot.Signed(c.bytes), c.value) << c.format << " on " << c.text;
    }
  }
}

TEST(ScanInteger, LeavesTheEndingCharacterUnread) {
  int32_t n = 0;
  char rest[16] = "";
  EXPECT_EQ(ScanString("zz", "%x%s", &n, rest), 2);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(rest, "zz");
  EXPECT_EQ(ScanString("0x1f", "%x%s", &n, rest), 2);
  EXPECT_STREQ(rest, "x1f");
  int32_t a = 0, b = 0;
  EXPECT_EQ(ScanString("12345", "%3d%d", &a, &b), 2);
  EXPECT_EQ(a, 123);
  EXPECT_EQ(b, 45);
  EXPECT_EQ(ScanString("019", "%i%d", &a, &b), 2);  // "9" is no octal digit
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 9);
}

TEST(ScanInteger, RepeatFillsAnArrayThroughOneDestination) {
  int32_t v[4] = {-7, -7, -7, -7};
  EXPECT_EQ(ScanString("1 2 3 4", "%3~d", v), 3);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], -7);

  int32_t w[3] = {};
  EXPECT_EQ(ScanString("123456", "%3~2d", w), 3);  // width 2 for every element
  EXPECT_EQ(w[0], 12);
  EXPECT_EQ(w[1], 34);
  EXPECT_EQ(w[2], 56);

  int16_t h[3] = {-7, -7, -7};
  EXPECT_EQ(ScanString("5 6", "%2~hd", h), 2);  // 2-byte elements
  EXPECT_EQ(h[0], 5);
  EXPECT_EQ(h[1], 6);
  EXPECT_EQ(h[2], -7);

  // The base of the first %i element holds for the rest: "10" is then hexadecimal.
  int32_t x[2] = {};
  EXPECT_EQ(ScanString("0x1f 10", "%2~i", x), 2);
  EXPECT_EQ(x[0], 31);
  EXPECT_EQ(x[1], 16);

  // Without a count the directive repeats until a repetition fails, ending the scan.
  int32_t u[5] = {-7, -7, -7, -7, -7};
  int32_t after = -7;
  EXPECT_EQ(ScanString("4 5 6 x 9", "%~d%d", u, &after), 3);
  EXPECT_EQ(u[2], 6);
  EXPECT_EQ(u[3], -7);
  EXPECT_EQ(after, -7);
}

// --- The result, literals, white space and destinations ---------------------------------

struct ResultCase {
  const char* format;
  const char* text;
  int result;
};

TEST(ScanEngine, ResultCountsStoresAndIsMinusOneOnlyForEmptyInput) {
  const ResultCase cases[] = {
      {"", "5", 0},
      {"%*d%d", "5", 0},  // one conversion completed, nothing stored: not -1
      {"%*d", "", -1},
      {"%d%%%d", "5%6", 2},
      {"%d%%%d", "5 % 6", 2},
      {"%d;%d", "5:6", 1},
      {"%d%", "5", 1},  // "%" at the end of the format stops
      {"%d%5", "5 6", 1},
      {"%d%[abc", "5 abc", 1},  // an unclosed set stops the scan
      {" ", "", -1},
      {"%s", "", 1},  // an empty string is still a field
      {"%c", "", 1},
      {"%n", "", 1},
      {"%t", "", 0},
      // An integer's current character is its first digit, so a directive after it still
      // runs at the end of input; a floating field's is the last character it read.
      {"%d%s", "12", 2},
      {"%f%s", "1.5", 1},
  };
  for (const ResultCase& c : cases) {
    Slot a, b;
    EXPECT_EQ(ScanString(c.text, c.format, a.bytes, b.bytes), c.result) << c.format << " on " << c.text;
  }
}

TEST(ScanEngine, OnlyStoringDirectivesTakeDestinations) {
  // Literals (%% and unknown letters such as %z), %*d and %t take no destination.
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(ScanString("1z 2%9 x3", "%d%z%*d%%%d %t%d", &a, &b, &c), 3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(c, 3);
}

TEST(ScanEngine, NoSkipMakesWhiteSpaceLiteral) {
  char x = 0, y = 0;
  EXPECT_EQ(ScanString("ab", "%t%c", &x), 1);  // %t consumes the "a"
  EXPECT_EQ(x, 'b');
  EXPECT_EQ(ScanString(" a b", "%t%c", &x), 1);  // %t still skips before itself
  EXPECT_EQ(x, ' ');
  EXPECT_EQ(ScanString("ab c", "%t%c %c", &x, &y), 2);  // the blank now matches one blank
  EXPECT_EQ(y, 'c');
  EXPECT_EQ(ScanString("ab  c", "%t%c %c", &x, &y), 2);
  EXPECT_EQ(y, ' ');
  // "%T" acts as %t: folding the letter decides the directive.
  EXPECT_EQ(ScanString("ab", "%T%c", &x), 1);
  EXPECT_EQ(x, 'b');
}

TEST(ScanPosition, CountsBeforeOrAfterWhiteSpace) {
  char word[8];
  int32_t m = -7, n = -7;
  EXPECT_EQ(ScanString("ab  c", "%s%m%n", word, &m, &n), 3);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(n, 4);
  // Only a plain "%m" keeps the blanks: with a modifier it skips them as %n does.
  int16_t hm = -7;
  EXPECT_EQ(ScanString("ab  c", "%s%hm", word, &hm), 2);
  EXPECT_EQ(hm, 4);
  int64_t wide = -7;
  EXPECT_EQ(ScanString("abc", "%*3c%I64n", &wide), 1);
  EXPECT_EQ(wide, 3);
  // A suppressed %n consumes the character it looked at.
  char c = 0;
  EXPECT_EQ(ScanString("ab", "%*n%c", &c), 1);
  EXPECT_EQ(c, 'b');
}

TEST(ScanPosition, NeverPointsPastTheEnd) {
  // End-of-input reads that nothing pushes back must not count as characters.
  int32_t n = -7;
  EXPECT_EQ(ScanString("", "%t%n", &n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ScanString("", "%*n%n", &n), 1);
  EXPECT_EQ(n, 0);
  char s[8];
  EXPECT_EQ(ScanString("\"ab", "%s%n", s, &n), 2);  // the closing quote is missing
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(ScanString("/ab", "%q%n", s, &n), 2);
  EXPECT_EQ(n, 3);
}

// --- Characters, strings and sets -------------------------------------------------------

struct TextCase {
  const char* format;
  const char* text;
  int result;
  const char* first;
  const char* second;  // null when the format has one directive
};

TEST(ScanText, StringsQuotesAndSets) {
  const TextCase cases[] = {
      {"%s", "", 1, "", nullptr},
      {"%s%s", "  abc\tdef", 2, "abc", "def"},
      {"%s", "a\vb\fc d", 1, "a\vb\fc", nullptr},  // VT and FF do not end a word
      {"%3s%s", "abcdef", 2, "abc", "def"},
      {"%s%s", "\"a b\"c", 2, "a b", "c"},   // both quotes consumed
      {"%s%s", "\"a b", 1, "a b", "unset"},  // ends at the end of input
      {"%q%s", "/x y/z", 2, "x y", "z"},
      {"%q", "]abc", 1, "abc", nullptr},  // "]" as delimiter runs to the end
      {"%q%s", "-a-b", 2, "a", "b"},
      {"%[^,]%s", "a,b", 2, "a", ",b"},
      {"%[^,]", ",b", 1, "", nullptr},
      {"%[]a-c]%s", "]ab]cd", 2, "]ab]c", "d"},
      {"%[z-a]%s", "hello World", 2, "hello", "World"},  // a reversed range
      {"%{0-9]%s", "12a", 2, "12", "a"},
      {"%[-a]%s", "a-ab", 2, "a-a", "b"},
      {"%[a-]%s", "-ab", 2, "-a", "b"},
      {"%[a-c-e]%s", "b-ed", 2, "b-e", "d"},  // "-" right after a range is a member
      {"%[^]]%s", "ab]c", 2, "ab", "]c"},
      {"%2[a-z]%s", "abc", 2, "ab", "c"},
      {"%*s%s", "a b", 1, "b", nullptr},
  };
  for (const TextCase& c : cases) {
    char first[32] = "unset", second[32] = "unset";
    EXPECT_EQ(ScanString(c.text, c.format, first, second), c.result) << c.format << " on " << c.text;
    EXPECT_STREQ(first, c.first) << c.format << " on " << c.text;
    if (c.second != nullptr) {
      EXPECT_STREQ(second, c.second) << c.format << " on " << c.text;
    }
  }
}

TEST(ScanText, CharactersHaveNoTerminator) {
  Slot slot;
  EXPECT_EQ(ScanString("  abcdef", "%3c", slot.bytes), 1);
  EXPECT_EQ(slot.Written(), 3);
  EXPECT_EQ(memcmp(slot.bytes, "abc", 3), 0);
  Slot few;
  EXPECT_EQ(ScanString("ab", "%5c", few.bytes), 1);  // fewer at the end of input
  EXPECT_EQ(few.Written(), 2);
  char c[2] = {};
  EXPECT_EQ(ScanString("a b", "%c%c", &c[0], &c[1]), 2);  // skipped white space first
  EXPECT_EQ(c[1], 'b');
}

TEST(ScanText, FieldStoredOverItsOwnText) {
  // A buffer scanned into itself: the field starts at or after where it is stored.
  char word[] = "  word rest";
  EXPECT_EQ(ScanString(word, "%s", word), 1);
  EXPECT_STREQ(word, "word");
  char key[] = "key=value";
  EXPECT_EQ(ScanString(key, "%[^=]", key), 1);
  EXPECT_STREQ(key, "key");
}

TEST(ScanText, WideStorageIsSixteenBits) {
  char16_t w[8];
  memset(w, 0xAA, sizeof w);
  EXPECT_EQ(ScanString("ab cd", "%ls", w), 1);
  EXPECT_EQ(std::u16string(w), u"ab");
  EXPECT_EQ(ScanString("xy", "%S", w), 1);
  EXPECT_EQ(std::u16string(w), u"xy");
  EXPECT_EQ(ScanString("/q r/", "%lq", w), 1);
  EXPECT_EQ(std::u16string(w), u"q r");
  EXPECT_EQ(ScanString("abc", "%l[ab]", w), 1);
  EXPECT_EQ(std::u16string(w), u"ab");
  memset(w, 0xAA, sizeof w);
  EXPECT_EQ(ScanString("kl", "%2C", w), 1);
  EXPECT_EQ(w[0], u'k');
  EXPECT_EQ(w[1], u'l');
  EXPECT_EQ(w[2], 0xAAAA);  // no terminator for characters
  char narrow[4];
  EXPECT_EQ(ScanString("ab", "%hS", narrow), 1);  // "h" keeps it narrow
  EXPECT_STREQ(narrow, "ab");
}

// --- Floating directives ----------------------------------------------------------------

struct FloatCase {
  const char* format;  // a floating directive, then %n
  const char* text;
  int result;
  double value;
  int32_t position;  // what the %n after the number gives; -7 when it is not reached
};

TEST(ScanFloat, CollectsTheFieldText) {
  const FloatCase cases[] = {
      {"%f%n", "-1.5e+3x", 2, -1500.0, 7},  // "+" dropped, "x" left unread
      {"%f%n", "+.5", 2, 0.5, 3},
      {"%3f%n", "12345", 2, 123.0, 3},
      {"%2f%n", "-12", 2, -1.0, 2},
      {"%f%n", "1e", 2, 1.0, 2},
      {"%f%n", "2E-2", 2, 0.02, 4},
      {"%e%n", "7.", 2, 7.0, 2},
      {"%g%n", "  3.25e1 ", 2, 32.5, 9},
      {"%f%n", "1,5", 2, 1.0, 1},    // the default decimal point is "."
      {"%f%n", "0x10", 2, 0.0, 1},   // no hexadecimal form
      {"%3f%n", "1e+5", 2, 1.0, 3},  // the width ends before the exponent's digit
      {"%f%n", ".", -1, 0, -7},
      {"%f%n", "-", -1, 0, -7},
      {"%f%n", "e5", 0, 0, -7},  // an exponent needs a digit before it
      {"%f%n", "inf", 0, 0, -7},
      {"%1f%n", "-5", 0, 0, -7},  // the sign uses up the width
  };
  for (const FloatCase& c : cases) {
    float f = -7.0f;
    int32_t n = -7;
    EXPECT_EQ(ScanString(c.text, c.format, &f, &n), c.result) << c.format << " on " << c.text;
    if (c.result > 0) {
      EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.format << " on " << c.text;
    }
    EXPECT_EQ(n, c.position) << c.format << " on " << c.text;
  }
}

TEST(ScanFloat, StoreSizes) {
  double d[2] = {-7.0, -7.0};
  EXPECT_EQ(ScanString("0.1 2", "%2~Lf", d), 2);
  EXPECT_EQ(d[0], 0.1);  // the double nearest 0.1, not a widened float
  EXPECT_EQ(d[1], 2.0);

  for (const char* format : {"%2~f", "%2~lf", "%2~hf"}) {  // "l" is still a float, and so is "h"
    float f[3] = {-7.0f, -7.0f, -7.0f};
    EXPECT_EQ(ScanString("0.1 2", format, f), 2) << format;
    EXPECT_EQ(f[0], 0.1f) << format;
    EXPECT_EQ(f[1], 2.0f) << format;
    EXPECT_EQ(f[2], -7.0f) << format;
  }

  float big = 0;
  EXPECT_EQ(ScanString("1e39 -1e39", "%f", &big), 1);
  EXPECT_TRUE(std::isinf(big));
}

TEST(ScanFloat, LongestFieldStaysInItsBuffer) {
  // A "-" takes one from the width before it is capped at 349: the field is 350 long.
  const std::string digits(400, '1');
  struct {
    const char* format;
    std::string text;
    int32_t length;
  } cases[] = {
      {"%Lf%n", "-" + digits, 350},
      {"%400Lf%n", "-" + digits, 350},
      {"%Lf%n", "+" + digits, 350},
      {"%Lf%n", digits, 349},
      {"%Lf%n", "-0." + std::string(400, '0'), 350},
  };
  for (const auto& c : cases) {
    double d = 0;
    int32_t n = -7;
    EXPECT_EQ(ScanString(c.text.c_str(), c.format, &d, &n), 2) << c.format;
    EXPECT_EQ(n, c.length) << c.format;
  }
  double zero = 1;
  ScanString(("-0." + std::string(400, '0')).c_str(), "%Lf", &zero);
  EXPECT_EQ(zero, 0.0);
}

TEST(ScanFloat, DecimalPointIsCapturedOnce) {
  float f = 0;
  ASSERT_EQ(ScanString("1.5", "%f", &f), 1);  // captures "." if nothing did before
  const char* german[] = {"de_DE.UTF-8", "de_DE", "German", "German_Germany.1252"};
  bool switched = false;
  for (const char* name : german) {
    if (setlocale(LC_NUMERIC, name) != nullptr && localeconv()->decimal_point[0] == ',') {
      switched = true;
      break;
    }
  }
  if (!switched) {
    setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no locale with a decimal comma";
  }
  float g = 0;
  int r = ScanString("2.25", "%f", &g);
  setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 2.25f);
}

// --- Repeat counts of 0 -----------------------------------------------------------------

TEST(ScanRepeatUntilStopped, DirectivesThatCannotFailEndAtTheEnd) {
  char c = 0;
  EXPECT_EQ(ScanString("abc", "%~c", &c), 3);  // every repetition writes the one char
  EXPECT_EQ(c, 'c');
  char s[8] = "";
  EXPECT_EQ(ScanString("ab cd ", "%~s", s), 2);  // no repetition starts at the end
  EXPECT_STREQ(s, "cd");
  char r[8] = "";
  EXPECT_EQ(ScanString("abc", "%~t%c", r), 0);
  EXPECT_EQ(r[0], 0);
}

TEST(ScanRepeatUntilStopped, RepetitionThatConsumesNothingIsTheLast) {
  int32_t n[3] = {-7, -7, -7};
  EXPECT_EQ(ScanString("  abc", "%~n", n), 2);  // the first one consumed the blanks
  EXPECT_EQ(n[0], 2);
  EXPECT_EQ(n[1], 2);
  EXPECT_EQ(n[2], -7);

  int32_t m[2] = {-7, -7};
  EXPECT_EQ(ScanString("abc", "%~m", m), 1);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], -7);

  // As %x on "zz" stores 0 and counts, the repetition that consumed nothing still stores.
  for (const char* format : {"%~x", "%~p"}) {
    int32_t x[4] = {-7, -7, -7, -7};
    EXPECT_EQ(ScanString("1f 2zz", format, x), 3) << format;
    EXPECT_EQ(x[0], 31) << format;
    EXPECT_EQ(x[1], 2) << format;
    EXPECT_EQ(x[2], 0) << format;
    EXPECT_EQ(x[3], -7) << format;
  }

  // So does a set that meets a character outside it: the empty field overwrites the last.
  char set[8] = "unset";
  EXPECT_EQ(ScanString("abcd", "%~[a-c]", set), 2);
  EXPECT_STREQ(set, "");
  EXPECT_EQ(ScanString("abc", "%~[a-c]", set), 1);
  EXPECT_STREQ(set, "abc");

  char word[8] = "unset";
  EXPECT_EQ(ScanString("a b", "%t%~s", word), 1);  // at the blank, with skipping off
  EXPECT_STREQ(word, "");
}

}  // namespace
