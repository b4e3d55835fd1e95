#include "tray/menu_layout.h"

MenuRect MenuLabelRect(const MenuRect& item) {
  return MenuRect{item.left + kMenuColumnWidth + 1, item.top - 1, item.right, item.bottom - 1};
}

MenuRect MenuShortcutRect(const MenuRect& item) {
  return MenuRect{item.left + kMenuColumnWidth + 1, item.top - 1, item.right - kMenuColumnWidth,
                  item.bottom - 1};
}

int32_t MenuItemHeight(int32_t menuBarHeight) {
  int32_t height = menuBarHeight - 2;
  return height < kMenuItemMinHeight ? kMenuItemMinHeight : height;
}

int32_t MenuItemWidth(int32_t textWidth, int32_t columns) {
  return columns * kMenuColumnWidth + textWidth + 1;
}
