// Measuring and painting the owner-drawn entries into a bitmap, against the system's
// colours and the menu font.
#include "tray/menu_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "screen_capture.h"
#include "tray/tray_menu.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 24;
const COLORREF kHandedText = RGB(200, 0, 0);
const COLORREF kHandedBk = RGB(0, 0, 200);

// A popup holding entries made by AddMenuEntry: ids 1424 and up by position.
class MenuDrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CreateMenuFont(); }

  void SetUp() override {
    menu_ = CreatePopupMenu();
    AddMenuEntry(menu_, "=> Bob (10.0.0.2)", "CTRL+F1", 0);
    AddMenuEntry(menu_, "=> Carol (192.168.1.20)", "", 1);
    AddMenuEntry(menu_, "Al&ice", "x", 2);
    AddMenuEntry(menu_, "Alice", "x", 3);
    BITMAPINFO info = TopDown32BitInfo(kWidth, kHeight);
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previousBitmap_ = SelectObject(dc_, bitmap_);
    SetTextColor(dc_, kHandedText);
    SetBkColor(dc_, kHandedBk);
    handedFont_ = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    handedFont_ = GetCurrentObject(dc_, OBJ_FONT);
  }

  void TearDown() override {
    SelectObject(dc_, previousBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DestroyMenu(menu_);
  }

  ScreenImage Paint(UINT id, UINT state) {
    RECT item = {0, 2, kWidth, kHeight - 2};
    DrawMenuItem(dc_, menu_, id, state, &item);
    EXPECT_EQ(GetTextColor(dc_), kHandedText);
    EXPECT_EQ(GetBkColor(dc_), kHandedBk);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), handedFont_);
    RECT all = {0, 0, kWidth, kHeight};
    return CaptureRect(dc_, all);
  }

  // The same texts drawn by the test where the entry's layout puts them.
  // The context stays opaque, so text cells take the background colour in force.
  ScreenImage Reference(const char* label, const char* shortcut, COLORREF text, int fill) {
    RECT all = {0, 0, kWidth, kHeight};
    FillRect(dc_, &all, GetSysColorBrush(COLOR_MENU));
    RECT item = {0, 2, kWidth, kHeight - 2};
    FillRect(dc_, &item, GetSysColorBrush(fill));
    HGDIOBJ font = SelectObject(dc_, MenuFont);
    COLORREF previous = SetTextColor(dc_, text);
    COLORREF previousBk = SetBkColor(dc_, fill == COLOR_HIGHLIGHT ? GetSysColor(COLOR_HIGHLIGHT) : kHandedBk);
    RECT left = {17, 1, kWidth, kHeight - 3};
    DrawTextA(dc_, label, -1, &left, DT_SINGLELINE | DT_VCENTER);
    RECT right = {17, 1, kWidth - 16, kHeight - 3};
    if (*shortcut) DrawTextA(dc_, shortcut, -1, &right, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    SetTextColor(dc_, previous);
    SetBkColor(dc_, previousBk);
    SelectObject(dc_, font);
    ScreenImage image = CaptureRect(dc_, all);
    FillRect(dc_, &all, GetSysColorBrush(COLOR_MENU));
    return image;
  }

  void Clear() {
    RECT all = {0, 0, kWidth, kHeight};
    FillRect(dc_, &all, GetSysColorBrush(COLOR_MENU));
  }

  HMENU menu_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  HGDIOBJ handedFont_ = nullptr;
};

int CountPixels(const ScreenImage& image, uint32_t color) {
  int count = 0;
  for (uint32_t pixel : image.pixels) count += pixel == color;
  return count;
}

}  // namespace

TEST_F(MenuDrawTest, MeasuresTheWholeTextPlusTwoColumnsAndTheMenuHeight) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, MenuFont);
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {{1424, "=> Bob (10.0.0.2)\tCTRL+F1"}, {1426, "Al&ice\tx"}, {1500, ""}};
  for (const Case& c : cases) {
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(screen, c.text, static_cast<int>(strlen(c.text)), &extent);
    MEASUREITEMSTRUCT request;
    ZeroMemory(&request, sizeof request);
    request.CtlType = ODT_MENU;
    request.itemID = c.id;
    MeasureMenuItem(menu_, &request, 2);
    EXPECT_EQ(request.itemWidth, static_cast<UINT>(extent.cx + 33)) << c.text;
    int expectedHeight = GetSystemMetrics(SM_CYMENU) - 2;
    EXPECT_EQ(request.itemHeight, static_cast<UINT>(expectedHeight < 17 ? 17 : expectedHeight));
  }
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  // The ampersand is measured although it is not drawn.
  MEASUREITEMSTRUCT withAmpersand = {}, without = {};
  withAmpersand.itemID = 1426;
  without.itemID = 1427;
  MeasureMenuItem(menu_, &withAmpersand, 2);
  MeasureMenuItem(menu_, &without, 2);
  EXPECT_GT(withAmpersand.itemWidth, without.itemWidth);
}

TEST_F(MenuDrawTest, UnselectedEntryOnMenuColourInTheHandedTextColour) {
  uint32_t menu = ToPixel(GetSysColor(COLOR_MENU));
  Clear();
  ScreenImage painted = Paint(1424, 0);
  EXPECT_EQ(painted.pixels, Reference("=> Bob (10.0.0.2)", "CTRL+F1", kHandedText, COLOR_MENU).pixels);
  // The context is opaque, so the text cells show in the handed background colour and
  // mark exactly where the texts were placed: from column 17 to 16 before the right
  // edge, centred on row 11, one above the middle of the item (rows 2 to 21).
  uint32_t cell = ToPixel(kHandedBk);
  int first = -1, last = -1, top = -1, bottom = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (painted.At(x, y) == cell) {
        if (first < 0 || x < first) first = x;
        if (x > last) last = x;
        if (top < 0) top = y;
        bottom = y;
      }
  EXPECT_EQ(first, 17);
  EXPECT_EQ(last, kWidth - 17);
  EXPECT_LE(abs(top + bottom + 1 - 2 * 11), 1) << top << ".." << bottom;
  EXPECT_GT(CountPixels(painted, ToPixel(kHandedText)), 0);
  for (int y = 0; y < kHeight; ++y) EXPECT_EQ(painted.At(0, y), menu) << y;  // the empty column
}

TEST_F(MenuDrawTest, SelectedEntryInHighlightColours) {
  Clear();
  ScreenImage painted = Paint(1424, ODS_SELECTED);
  EXPECT_EQ(
      painted.pixels,
      Reference("=> Bob (10.0.0.2)", "CTRL+F1", GetSysColor(COLOR_HIGHLIGHTTEXT), COLOR_HIGHLIGHT).pixels);
  uint32_t highlight = ToPixel(GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(painted.At(0, 2), highlight);
  EXPECT_EQ(painted.At(kWidth - 1, kHeight - 3), highlight);
  EXPECT_GT(CountPixels(painted, ToPixel(GetSysColor(COLOR_HIGHLIGHTTEXT))), 0);
  EXPECT_EQ(CountPixels(painted, ToPixel(kHandedText)), 0);
}

// A name shows as written: "Al&ice" keeps its ampersand and underlines nothing.
TEST_F(MenuDrawTest, EmptyShortcutShowsOnlyTheLabelAndNamesAreLiteral) {
  Clear();
  EXPECT_EQ(Paint(1425, 0).pixels, Reference("=> Carol (192.168.1.20)", "", kHandedText, COLOR_MENU).pixels);
  Clear();
  ScreenImage ampersand = Paint(1426, 0);
  EXPECT_EQ(ampersand.pixels, Reference("Al&&ice", "x", kHandedText, COLOR_MENU).pixels);
  Clear();
  EXPECT_NE(ampersand.pixels, Reference("Al&ice", "x", kHandedText, COLOR_MENU).pixels);
}

// A friend that cannot be sent to is drawn in the grey text colour.
TEST_F(MenuDrawTest, DisabledEntryIsGrey) {
  Clear();
  ScreenImage painted = Paint(1424, ODS_DISABLED);
  EXPECT_EQ(painted.pixels,
            Reference("=> Bob (10.0.0.2)", "CTRL+F1", GetSysColor(COLOR_GRAYTEXT), COLOR_MENU).pixels);
}

TEST(MenuFont, MadeFromTheSystemMenuFont) {
  CreateMenuFont();
  ASSERT_NE(MenuFont, nullptr);
  NONCLIENTMETRICSA metrics;
  ZeroMemory(&metrics, sizeof metrics);
  metrics.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
  LOGFONTA made;
  ASSERT_EQ(GetObjectA(MenuFont, sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_STREQ(made.lfFaceName, metrics.lfMenuFont.lfFaceName);
  EXPECT_EQ(made.lfHeight, metrics.lfMenuFont.lfHeight);
}
