// The resources compiled into the program: the two tray icons at every size, the manifest
// that asks for common controls 6 (the About box's link needs them) and declares the
// program DPI-aware, and the version block.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource.h"
#include "screen_capture.h"

namespace {

std::string ResourceText(LPCWSTR type, LPCWSTR name) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return "";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(bytes, SizeofResource(nullptr, found));
}

TEST(Resources, ManifestRunsAsInvokerWithCommonControls6) {
  std::string manifest = ResourceText(RT_MANIFEST, MAKEINTRESOURCEW(1));
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
}

// The first bytes of the image the group's entry names (its RT_ICON resource).
std::string IconImageStart(const char* entry) {
  int imageId = static_cast<uint8_t>(entry[12]) | static_cast<uint8_t>(entry[13]) << 8;
  return ResourceText(RT_ICON, MAKEINTRESOURCEW(imageId)).substr(0, 4);
}

// The sizes the icon group names: each an image of its own, not one scaled by the system.
// The images of app.ico from 32 pixels on are PNG (read from Vista on, a tenth of the
// bytes); the smaller ones and every image of the transparent frame stay bitmaps.
std::vector<int> IconSizes(int id) {
  std::string group = ResourceText(RT_GROUP_ICON, MAKEINTRESOURCEW(id));
  std::vector<int> sizes;
  if (group.size() < 6) return sizes;
  size_t count = static_cast<uint8_t>(group[4]) | static_cast<uint8_t>(group[5]) << 8;
  for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
    const char* entry = group.data() + 6 + 14 * i;
    EXPECT_EQ(entry[0], entry[1]) << "square";
    EXPECT_EQ(entry[6], 32) << "32 bits per pixel";
    int size = static_cast<uint8_t>(entry[0]);
    bool png = id == IDI_APP && size >= 32;
    EXPECT_EQ(IconImageStart(entry), png ? std::string("\x89PNG") : std::string("(\0\0\0", 4))
        << id << " at " << size << ": " << (png ? "PNG" : "a BITMAPINFOHEADER");
    sizes.push_back(size);
  }
  return sizes;
}

// The tray takes 16, 20, 24 or 32 pixels at 100, 125, 150 and 200 percent, the About box
// 32 to 64; each size is drawn crisp of its own. The second frame is fully transparent.
TEST(Resources, IconsHoldEverySizeTheDisplayAsksFor) {
  EXPECT_EQ(IconSizes(IDI_APP), (std::vector<int>{16, 20, 24, 32, 40, 48, 64}));
  EXPECT_EQ(IconSizes(IDI_APP_ALT), (std::vector<int>{16, 20, 24, 32}));
  for (int id : {IDI_APP, IDI_APP_ALT}) {
    for (int size : IconSizes(id)) {
      SCOPED_TRACE(testing::Message() << id << " at " << size);
      HICON icon = static_cast<HICON>(
          LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
      ASSERT_NE(icon, nullptr);
      ICONINFO info;
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAPINFO bitmap = TopDown32BitInfo(size, size);
      std::vector<DWORD> pixels(size * size);
      HDC dc = GetDC(nullptr);
      ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, size, pixels.data(), &bitmap, DIB_RGB_COLORS), size);
      ReleaseDC(nullptr, dc);
      int opaque = 0;
      for (DWORD p : pixels) opaque += (p >> 24) != 0;
      if (id == IDI_APP)
        EXPECT_GT(opaque, size * size / 2);  // the clipboard covers most of the square
      else
        EXPECT_EQ(opaque, 0);
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
      DestroyIcon(icon);
    }
  }
}

// Per-monitor aware where the system offers it (Windows 10 1703 on, then 8.1 on), system
// aware on Vista to 8; each setting in the namespace the system reads it from.
TEST(Resources, ManifestDeclaresDpiAwareness) {
  std::string manifest = ResourceText(RT_MANIFEST, MAKEINTRESOURCEW(1));
  EXPECT_NE(
      manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm<"),
      std::string::npos);
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                          "PerMonitorV2, PerMonitor<"),
            std::string::npos);
  EXPECT_NE(manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"), std::string::npos);
}

TEST(Resources, VersionBlockSaysOnePointZeroPointZeroBuild23) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  ASSERT_NE(found, nullptr);
  const BYTE* block = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT size = 0;
  // VerQueryValue wants a writable copy of the block.
  std::string copy(reinterpret_cast<const char*>(block), SizeofResource(nullptr, found));
  ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&info), &size));
  EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwFileVersionLS, 23u);
}

}  // namespace
