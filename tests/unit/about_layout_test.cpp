// The About box's text place at each DPI, and centring a window on a monitor's work area.
#include "tray/about_layout.h"

#include <gtest/gtest.h>

namespace {

void ExpectRect(const MenuRect& got, const MenuRect& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(AboutLayout, TextIsAt70And12Sized140By50ScaledByTheDpi) {
  struct Case {
    uint32_t dpi;
    MenuRect rect;
  } cases[] = {
      {96, {70, 12, 210, 62}},    {120, {88, 15, 263, 78}}, {144, {105, 18, 315, 93}},
      {192, {140, 24, 420, 124}}, {0, {70, 12, 210, 62}},  // unknown DPI: 96
  };
  for (const Case& c : cases) ExpectRect(AboutTextRect(c.dpi), c.rect, std::to_string(c.dpi).c_str());
}

TEST(AboutLayout, CentredInTheWorkAreaOrKeptInsideItsTopLeft) {
  struct Case {
    const char* what;
    MenuRect area;
    int32_t width, height;
    MenuRect place;
  } cases[] = {
      {"primary, taskbar below", {0, 0, 1920, 1040}, 332, 200, {794, 420, 1126, 620}},
      {"odd remainder rounds toward the top-left", {0, 0, 101, 101}, 10, 10, {45, 45, 55, 55}},
      {"monitor left of the primary", {-1280, 0, 0, 984}, 332, 200, {-806, 392, -474, 592}},
      {"monitor above, taskbar on its left", {62, -1080, 1920, 0}, 400, 300, {791, -690, 1191, -390}},
      {"larger than the area", {0, 0, 300, 200}, 500, 400, {0, 0, 500, 400}},
  };
  for (const Case& c : cases) ExpectRect(CentredIn(c.area, c.width, c.height), c.place, c.what);
}

}  // namespace
