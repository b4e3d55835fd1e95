// Where an owner-drawn tray entry puts its texts, and how big it asks to be, at the DPI of
// the monitor the menu opens on (96 is 100 percent).
#pragma once

#include <cstdint>

// Pixel rectangle with the platform's RECT layout: right and bottom are exclusive.
struct MenuRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

constexpr uint32_t kBaseDpi = 96;
// At kBaseDpi; every measure below scales with the DPI.
constexpr int32_t kMenuColumnWidth = 16;
constexpr int32_t kMenuItemMinHeight = 17;

// A length of value pixels at from DPI, at to DPI: rounded to the nearest pixel, halves
// away from zero (a font height may be negative). A DPI of 0 counts as kBaseDpi.
int32_t ScaleBetweenDpi(int32_t value, uint32_t from, uint32_t to);
inline int32_t ScaleForDpi(int32_t value, uint32_t dpi) {
  return ScaleBetweenDpi(value, kBaseDpi, dpi);
}

// Both texts sit one pixel (at 96 DPI) above the item's middle: their rectangle is raised
// by that. The label starts after the empty left column and one pixel more.
MenuRect MenuLabelRect(const MenuRect& item, uint32_t dpi = kBaseDpi);
// The shortcut is right-aligned one column before the right edge.
MenuRect MenuShortcutRect(const MenuRect& item, uint32_t dpi = kBaseDpi);
// From the height of the system's menu bar at the same DPI.
int32_t MenuItemHeight(int32_t menuBarHeight, uint32_t dpi = kBaseDpi);
int32_t MenuItemWidth(int32_t textWidth, int32_t columns, uint32_t dpi = kBaseDpi);
