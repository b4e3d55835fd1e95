// The tray entries' texts and their owner-draw geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tray/menu_layout.h"
#include "tray/menu_text.h"

namespace {

std::u16string Entry(const char* label, const char* shortcut, size_t capacity = kMenuEntryTextCapacity) {
  std::vector<char16_t> buffer(capacity, u'#');
  size_t length = ComposeEntryText(buffer.data(), capacity, label, shortcut);
  EXPECT_EQ(buffer[length], 0);
  return std::u16string(buffer.data(), length);
}

}  // namespace

TEST(FriendLabel, PrintsAddressMostSignificantByteFirstUnsigned) {
  struct Case {
    uint32_t address;
    const char* label;
  } cases[] = {
      {0xC0A80114, "=> Bob (192.168.1.20)"},
      {0x00000000, "=> Bob (0.0.0.0)"},
      {0xFFFFFFFF, "=> Bob (255.255.255.255)"},
      {0x0A000002, "=> Bob (10.0.0.2)"},
  };
  for (const Case& c : cases) {
    char label[kMenuLabelCapacity];
    EXPECT_EQ(FormatFriendLabel(label, sizeof label, "Bob", c.address), strlen(c.label));
    EXPECT_STREQ(label, c.label);
  }
}

TEST(FriendLabel, UnicodeNameIsCutBetweenCharacters) {
  // "=> " and 3-byte characters: 340 of them fill 1023 bytes, the 341st does not fit.
  std::string name;
  for (int i = 0; i < 400; ++i) name += "\xE6\x9D\x8E";
  char label[kMenuLabelCapacity];
  EXPECT_EQ(FormatFriendLabel(label, sizeof label, name.c_str(), 0x01020304), 3u + 340 * 3);
  EXPECT_EQ(std::string(label), "=> " + name.substr(0, 340 * 3));
}

TEST(FriendLabel, LongNameIsCutToTheBufferWithoutOverrun) {
  std::string name(2000, 'n');
  std::vector<char> buffer(kMenuLabelCapacity + 16, '#');
  size_t length = FormatFriendLabel(buffer.data(), kMenuLabelCapacity, name.c_str(), 0x01020304);
  EXPECT_EQ(length, kMenuLabelCapacity - 1);
  EXPECT_EQ(buffer[kMenuLabelCapacity - 1], 0);
  EXPECT_EQ(std::string(buffer.data()), "=> " + name.substr(0, kMenuLabelCapacity - 4));
  for (size_t i = kMenuLabelCapacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
}

TEST(EntryText, LabelTabShortcutFromUtf8) {
  EXPECT_EQ(Entry("=> Bob (10.0.0.2)", "CTRL+F1"), u"=> Bob (10.0.0.2)\tCTRL+F1");
  EXPECT_EQ(Entry("=> Bob (10.0.0.2)", ""), u"=> Bob (10.0.0.2)\t");
  EXPECT_EQ(Entry("", ""), u"\t");
  EXPECT_EQ(Entry("=> Ren\xC3\xA9 \xCE\x94 \xE6\x9D\x8E \xF0\x9F\x98\x80", "CTRL+F1 \xE2\x82\xAC"),
            u"=> Ren\u00E9 \u0394 \u674E \U0001F600\tCTRL+F1 \u20AC");
  // A byte that is not UTF-8 shows as the replacement character, never as another one.
  EXPECT_EQ(Entry("Ren\xE9", "\xFF"), std::u16string(u"Ren\uFFFD\t\uFFFD"));
}

TEST(EntryText, OverlongPartsAreCutAtTheEndWithoutOverrun) {
  std::string label(2000, 'L');
  std::string shortcut(2000, 'S');
  // The label alone fills the buffer: tab and shortcut are cut off.
  EXPECT_EQ(Entry(label.c_str(), "CTRL+A"), std::u16string(kMenuEntryTextCapacity - 1, u'L'));
  // A long shortcut is cut after the tab.
  std::u16string cut = Entry("a", shortcut.c_str());
  EXPECT_EQ(cut.size(), kMenuEntryTextCapacity - 1);
  EXPECT_EQ(cut.substr(0, 3), u"a\tS");
  // A buffer of one unit holds only the terminator.
  EXPECT_EQ(Entry("a", "b", 1), u"");
  // An emoji that does not fit whole is left out, and what follows it too.
  EXPECT_EQ(Entry("ab\xF0\x9F\x98\x80", "c", 4), u"ab");
}

TEST(EntryText, SplitAtTheLastTab) {
  struct Case {
    const char16_t* text;
    const char16_t* left;
    const char16_t* right;  // nullptr: no right part
  } cases[] = {
      {u"no tab here", u"no tab here", nullptr},
      {u"", u"", nullptr},
      {u"=> Bob (10.0.0.2)\tCTRL+F1", u"=> Bob (10.0.0.2)", u"CTRL+F1"},
      {u"label\t", u"label", u""},
      {u"label   \tX", u"label", u"X"},
      {u"a\tb\tc", u"a\tb", u"c"},
      {u"a\t\tc", u"a", u"c"},
      {u"a \t \tc", u"a", u"c"},
      {u"\tonly right", u"", u"only right"},
      {u" \t", u"", u""},
      {u"  lead", u"  lead", nullptr},
      {u"\u674E \U0001F600\t\u20AC", u"\u674E \U0001F600", u"\u20AC"},
  };
  for (const Case& c : cases) {
    EntryTextParts parts = SplitEntryText(c.text);
    EXPECT_EQ(std::u16string(c.text, parts.leftLength), c.left);
    EXPECT_EQ(parts.hasRight, c.right != nullptr);
    if (c.right) {
      EXPECT_EQ(std::u16string(c.text + parts.rightStart), c.right);
    }
  }
}

TEST(EntryText, TextCutInsideAPairLosesTheHalf) {
  std::u16string cut = u"ab\U0001F600";
  cut.pop_back();
  DropCutSurrogate(&cut[0]);
  EXPECT_EQ(std::u16string(cut.c_str()), u"ab");
  std::u16string whole = u"ab\U0001F600";
  DropCutSurrogate(&whole[0]);
  EXPECT_EQ(whole, u"ab\U0001F600");
}

TEST(MenuGeometry, TextRectanglesForAnItem) {
  MenuRect item = {3, 40, 203, 57};
  MenuRect label = MenuLabelRect(item);
  MenuRect shortcut = MenuShortcutRect(item);
  EXPECT_EQ(label.left, 20);
  EXPECT_EQ(label.top, 39);
  EXPECT_EQ(label.right, 203);
  EXPECT_EQ(label.bottom, 56);
  EXPECT_EQ(shortcut.left, 20);
  EXPECT_EQ(shortcut.top, 39);
  EXPECT_EQ(shortcut.right, 187);
  EXPECT_EQ(shortcut.bottom, 56);
}

TEST(MenuGeometry, HeightFollowsTheMenuBarButNeverBelow17) {
  struct Case {
    int32_t menuBar, height;
  } cases[] = {{19, 17}, {25, 23}, {18, 17}, {0, 17}, {-5, 17}, {20, 18}};
  for (const Case& c : cases) EXPECT_EQ(MenuItemHeight(c.menuBar), c.height) << c.menuBar;
}

TEST(MenuGeometry, WidthIsTextPlusColumnsPlusOne) {
  EXPECT_EQ(MenuItemWidth(100, 2), 133);
  EXPECT_EQ(MenuItemWidth(0, 2), 33);
  EXPECT_EQ(MenuItemWidth(100, 0), 101);
  EXPECT_EQ(MenuItemWidth(57, 3), 106);
}

// At 100, 125, 150 and 200 percent every measure scales with the DPI: the label starts
// after the column and the gap, the shortcut ends one column before the right edge, the
// texts are raised, and a text of the width the font gives at that DPI fits exactly
// between them.
TEST(MenuGeometry, ScalesWithTheDpiOfTheMonitor) {
  struct Case {
    uint32_t dpi;
    int32_t labelLeft, raise, shortcutRight, width, leastHeight, heightFromBar;
  } cases[] = {
      // The menu bar is 20 pixels at 100 percent and scales too: 25, 30, 40.
      {96, 17, 1, 184, 133, 17, 18},  {120, 21, 1, 180, 141, 21, 22}, {144, 26, 2, 176, 150, 26, 27},
      {192, 34, 2, 168, 166, 34, 36}, {0, 17, 1, 184, 133, 17, 18},  // no DPI reported: 100 percent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    MenuRect item = {0, 40, 200, 60};
    MenuRect label = MenuLabelRect(item, c.dpi);
    MenuRect shortcut = MenuShortcutRect(item, c.dpi);
    EXPECT_EQ(label.left, c.labelLeft);
    EXPECT_EQ(label.top, 40 - c.raise);
    EXPECT_EQ(label.bottom, 60 - c.raise);
    EXPECT_EQ(label.right, 200);
    EXPECT_EQ(shortcut.left, c.labelLeft);
    EXPECT_EQ(shortcut.right, c.shortcutRight);
    EXPECT_EQ(MenuItemWidth(100, 2, c.dpi), c.width);
    // The width leaves exactly the text's between the label's start and the shortcut's end.
    MenuRect sized = {0, 0, MenuItemWidth(100, 2, c.dpi), 20};
    EXPECT_EQ(MenuShortcutRect(sized, c.dpi).right - MenuLabelRect(sized, c.dpi).left, 100);
    EXPECT_EQ(MenuItemHeight(0, c.dpi), c.leastHeight);
    EXPECT_EQ(MenuItemHeight(ScaleForDpi(20, c.dpi), c.dpi), c.heightFromBar);
  }
}

TEST(MenuGeometry, LengthsMoveBetweenDpisRoundedToThePixel) {
  struct Case {
    int32_t value;
    uint32_t from, to;
    int32_t scaled;
  } cases[] = {
      {-11, 96, 192, -22},         {-11, 96, 120, -14}, {-11, 96, 144, -17}, {-12, 144, 96, -8},
      {19, 96, 120, 24},           {1, 96, 120, 1},     {1, 96, 144, 2},     {20, 120, 96, 16},
      {2147483, 96, 192, 4294966}, {7, 0, 0, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleBetweenDpi(c.value, c.from, c.to), c.scaled) << c.value;
}
