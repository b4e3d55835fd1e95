#include "tray/about_layout.h"

MenuRect AboutTextRect(uint32_t dpi) {
  int32_t left = ScaleForDpi(70, dpi);
  int32_t top = ScaleForDpi(12, dpi);
  return MenuRect{left, top, left + ScaleForDpi(140, dpi), top + ScaleForDpi(50, dpi)};
}

namespace {

// The start of a length centred between low and high (exclusive), never before low.
int32_t CentredStart(int32_t low, int32_t high, int32_t length) {
  int64_t start = low + ((static_cast<int64_t>(high) - low) - length) / 2;
  return start < low ? low : static_cast<int32_t>(start);
}

}  // namespace

MenuRect CentredIn(const MenuRect& area, int32_t width, int32_t height) {
  int32_t left = CentredStart(area.left, area.right, width);
  int32_t top = CentredStart(area.top, area.bottom, height);
  return MenuRect{left, top, left + width, top + height};
}
