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

TEST(FriendLabel, LongNameIsCutToTheBufferWithoutOverrun) {
  std::string name(2000, 'n');
  std::vector<char> buffer(kMenuLabelCapacity + 16, '#');
  size_t length = FormatFriendLabel(buffer.data(), kMenuLabelCapacity, name.c_str(), 0x01020304);
  EXPECT_EQ(length, kMenuLabelCapacity - 1);
  EXPECT_EQ(buffer[kMenuLabelCapacity - 1], 0);
  EXPECT_EQ(std::string(buffer.data()), "=> " + name.substr(0, kMenuLabelCapacity - 4));
  for (size_t i = kMenuLabelCapacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
}

TEST(EntryText, LabelTabShortcutWidenedByteForByte) {
  EXPECT_EQ(Entry("=> Bob (10.0.0.2)", "CTRL+F1"), u"=> Bob (10.0.0.2)\tCTRL+F1");
  EXPECT_EQ(Entry("=> Bob (10.0.0.2)", ""), u"=> Bob (10.0.0.2)\t");
  EXPECT_EQ(Entry("", ""), u"\t");
  // 0xE9 and 0xFF become the code units of the same value, not a code page's mapping.
  EXPECT_EQ(Entry("Ren\xE9", "\xFF"), std::u16string(u"Ren\u00E9\t\u00FF"));
  EXPECT_EQ(Entry("\x80", "x"), std::u16string(u"\u0080\tx"));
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
}

TEST(EntryText, SplitAtTheLastTab) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;  // nullptr: no right part
  } cases[] = {
      {"no tab here", "no tab here", nullptr},
      {"", "", nullptr},
      {"=> Bob (10.0.0.2)\tCTRL+F1", "=> Bob (10.0.0.2)", "CTRL+F1"},
      {"label\t", "label", ""},
      {"label   \tX", "label", "X"},
      {"a\tb\tc", "a\tb", "c"},
      {"a\t\tc", "a", "c"},
      {"a \t \tc", "a", "c"},
      {"\tonly right", "", "only right"},
      {" \t", "", ""},
      {"  lead", "  lead", nullptr},
  };
  for (const Case& c : cases) {
    EntryTextParts parts = SplitEntryText(c.text);
    EXPECT_EQ(std::string(c.text, parts.leftLength), c.left) << c.text;
    EXPECT_EQ(parts.hasRight, c.right != nullptr) << c.text;
    if (c.right) {
      EXPECT_STREQ(c.text + parts.rightStart, c.right);
    }
  }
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
