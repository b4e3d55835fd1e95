// The resources compiled into the program: the two tray icons, the manifest that asks for
// common controls 6 (the About box's link needs them) and the version block.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "resource.h"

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

// Each icon holds one 16 x 16 image of 32 bits per pixel; the second is fully transparent.
TEST(Resources, TrayIconsAreSixteenPixelsWithAlpha) {
  for (int id : {IDI_APP, IDI_APP_ALT}) {
    SCOPED_TRACE(id);
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAPINFO bitmap;
    ZeroMemory(&bitmap, sizeof bitmap);
    bitmap.bmiHeader.biSize = sizeof bitmap.bmiHeader;
    bitmap.bmiHeader.biWidth = 16;
    bitmap.bmiHeader.biHeight = -16;
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    DWORD pixels[256];
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, 16, pixels, &bitmap, DIB_RGB_COLORS), 16);
    ReleaseDC(nullptr, dc);
    int opaque = 0;
    for (DWORD p : pixels) opaque += (p >> 24) != 0;
    if (id == IDI_APP)
      EXPECT_GT(opaque, 128);  // the clipboard covers most of the square
    else
      EXPECT_EQ(opaque, 0);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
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
