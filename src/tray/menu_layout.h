// Where an owner-drawn tray entry puts its texts, and how big it asks to be.
#pragma once

#include <cstdint>

// Pixel rectangle with the platform's RECT layout: right and bottom are exclusive.
struct MenuRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

constexpr int32_t kMenuColumnWidth = 16;
constexpr int32_t kMenuItemMinHeight = 17;

// Both texts sit one pixel above the item's middle: their rectangle is raised by one.
// The label starts after the empty left column and one pixel more.
MenuRect MenuLabelRect(const MenuRect& item);
// The shortcut is right-aligned one column before the right edge.
MenuRect MenuShortcutRect(const MenuRect& item);
// From the system's menu bar height.
int32_t MenuItemHeight(int32_t menuBarHeight);
int32_t MenuItemWidth(int32_t textWidth, int32_t columns);
