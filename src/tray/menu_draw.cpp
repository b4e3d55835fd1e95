#include "tray/menu_draw.h"

#include <cstddef>
#include <cwchar>

#include "tray/display_dpi.h"
#include "tray/menu_layout.h"
#include "tray/menu_text.h"

HFONT MenuFont = nullptr;
uint32_t MenuDpi = kBaseDpi;

namespace {

// The metrics layout without iPaddedBorderWidth, which every Windows from Vista on accepts.
constexpr UINT kNonClientMetricsSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
static_assert(kNonClientMetricsSize == 340, "NONCLIENTMETRICSA without the padded border");
static_assert(sizeof(DRAWTEXTPARAMS) == 20, "DRAWTEXTPARAMS layout");

RECT ToRect(const MenuRect& r) {
  RECT rect;
  rect.left = r.left;
  rect.top = r.top;
  rect.right = r.right;
  rect.bottom = r.bottom;
  return rect;
}

void DrawEntryPart(HDC dc, wchar_t* text, size_t length, const MenuRect& where, UINT alignment) {
  if (length == 0) return;
  RECT rect = ToRect(where);
  DRAWTEXTPARAMS params;
  FillDrawTextParams(&params);
  // DT_NOPREFIX: names show literally; "Tom & Jerry" keeps its ampersand.
  DrawTextExW(dc, text, static_cast<int>(length), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | alignment,
              &params);
}

// The menu font of the system at the DPI.
HFONT MakeMenuFont(uint32_t dpi) {
  DpiFunctions& functions = SystemDpiFunctions();
  if (functions.systemParametersInfoForDpi) {
    NONCLIENTMETRICSW wide;
    ZeroMemory(&wide, sizeof wide);
    wide.cbSize = sizeof wide;
    if (functions.systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0, dpi))
      return CreateFontIndirectW(&wide.lfMenuFont);
  }
  // Older systems give the font at the system DPI.
  NONCLIENTMETRICSA metrics;
  ZeroMemory(&metrics, sizeof metrics);
  metrics.cbSize = kNonClientMetricsSize;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0)) return nullptr;
  metrics.lfMenuFont.lfHeight = ScaleBetweenDpi(metrics.lfMenuFont.lfHeight, SystemDpi(), dpi);
  return CreateFontIndirectA(&metrics.lfMenuFont);
}

}  // namespace

void UseMenuDpi(uint32_t dpi) {
  if (MenuFont && dpi == MenuDpi) return;
  HFONT font = MakeMenuFont(dpi);
  // Without the metrics the entries still need a font that every system has.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (MenuFont && MenuFont != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(MenuFont);
  MenuFont = font;
  MenuDpi = dpi;
}

void CreateMenuFont() {
  UseMenuDpi(SystemDpi());
}

void ReadEntryText(HMENU menu, UINT itemId, wchar_t (&text)[kEntryTextBufferSize]) {
  text[0] = 0;
  MENUITEMINFOW item;
  ZeroMemory(&item, sizeof item);
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING;
  item.dwTypeData = text;
  item.cch = kEntryTextBufferSize;
  if (!GetMenuItemInfoW(menu, itemId, FALSE, &item)) text[0] = 0;
  text[kEntryTextBufferSize - 1] = 0;
  DropCutSurrogate(reinterpret_cast<char16_t*>(text));
}

void FillDrawTextParams(DRAWTEXTPARAMS* params) {
  params->cbSize = sizeof *params;
  params->iTabLength = 0;
  params->iLeftMargin = 0;
  params->iRightMargin = 0;
  params->uiLengthDrawn = 0;
}

void MeasureMenuItem(HMENU menu, MEASUREITEMSTRUCT* request, int columns) {
  wchar_t text[kEntryTextBufferSize];
  ReadEntryText(menu, request->itemID, text);
  HDC screen = GetDC(nullptr);
  HGDIOBJ previousFont = SelectObject(screen, MenuFont);
  SIZE extent = {0, 0};
  // The whole text as one string: the tab counts with its glyph width, the ampersands too.
  GetTextExtentPoint32W(screen, text, static_cast<int>(wcslen(text)), &extent);
  SelectObject(screen, previousFont);
  ReleaseDC(nullptr, screen);
  request->itemWidth = static_cast<UINT>(MenuItemWidth(extent.cx, columns, MenuDpi));
  request->itemHeight = static_cast<UINT>(MenuItemHeight(SystemMetricForDpi(SM_CYMENU, MenuDpi), MenuDpi));
}

void DrawMenuItem(HDC dc, HMENU menu, UINT itemId, UINT itemState, const RECT* itemRect) {
  wchar_t text[kEntryTextBufferSize];
  ReadEntryText(menu, itemId, text);

  COLORREF previousText = GetTextColor(dc);
  COLORREF previousBk = GetBkColor(dc);
  if (itemState & ODS_SELECTED) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, itemRect, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
  } else {
    FillRect(dc, itemRect, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
  }
  // A friend that cannot be sent to: its entry is disabled and shown grey.
  if (itemState & (ODS_DISABLED | ODS_GRAYED)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ previousFont = SelectObject(dc, MenuFont);

  MenuRect item = {itemRect->left, itemRect->top, itemRect->right, itemRect->bottom};
  EntryTextParts parts = SplitEntryText(reinterpret_cast<const char16_t*>(text));
  DrawEntryPart(dc, text, parts.leftLength, MenuLabelRect(item, MenuDpi), DT_LEFT);
  if (parts.hasRight)
    DrawEntryPart(dc, text + parts.rightStart, wcslen(text + parts.rightStart),
                  MenuShortcutRect(item, MenuDpi), DT_RIGHT);

  SelectObject(dc, previousFont);
  SetTextColor(dc, previousText);
  SetBkColor(dc, previousBk);
}
