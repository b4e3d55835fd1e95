#include "tray/menu_layout.h"

int32_t ScaleBetweenDpi(int32_t value, uint32_t from, uint32_t to) {
  int64_t divisor = from ? from : kBaseDpi;
  int64_t scaled = static_cast<int64_t>(value) * (to ? to : kBaseDpi);
  int64_t half = divisor / 2;
  return static_cast<int32_t>(scaled >= 0 ? (scaled + half) / divisor : -((-scaled + half) / divisor));
}

MenuRect MenuLabelRect(const MenuRect& item, uint32_t dpi) {
  int32_t raise = ScaleForDpi(1, dpi);
  return MenuRect{item.left + ScaleForDpi(kMenuColumnWidth + 1, dpi), item.top - raise, item.right,
                  item.bottom - raise};
}

MenuRect MenuShortcutRect(const MenuRect& item, uint32_t dpi) {
  MenuRect rect = MenuLabelRect(item, dpi);
  rect.right = item.right - ScaleForDpi(kMenuColumnWidth, dpi);
  return rect;
}

int32_t MenuItemHeight(int32_t menuBarHeight, uint32_t dpi) {
  int32_t height = menuBarHeight - ScaleForDpi(2, dpi);
  int32_t least = ScaleForDpi(kMenuItemMinHeight, dpi);
  return height < least ? least : height;
}

int32_t MenuItemWidth(int32_t textWidth, int32_t columns, uint32_t dpi) {
  return columns * ScaleForDpi(kMenuColumnWidth, dpi) + textWidth + ScaleForDpi(1, dpi);
}
