// The About box from the linked resources: its text from this executable's version
// block, the layout of its text control, its link and how it ends.
#include "tray/about.h"

#include <commctrl.h>
#include <objbase.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "resource.h"
#include "tray/display_dpi.h"
#include "screen_capture.h"
#include "version.h"
#include "wait_until.h"

namespace {

struct OpenCall {
  HWND owner;
  std::wstring verb, file;
  bool noParameters, noDirectory;
  INT show;
};
std::vector<OpenCall> OpenCalls;

HINSTANCE WINAPI RecordOpen(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                            INT show) {
  OpenCalls.push_back(OpenCall{owner, verb ? verb : L"(null)", file ? file : L"(null)", parameters == nullptr,
                               directory == nullptr, show});
  return reinterpret_cast<HINSTANCE>(33);
}

std::wstring Widen(const char* text) {
  return std::wstring(text, text + strlen(text));
}

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AboutShellExecute = RecordOpen;
    OpenCalls.clear();
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    // The program opens the box only modally, and ShowAboutBox forgets it when it closes;
    // a modeless box of the test's own is forgotten here.
    OpenAboutBox = nullptr;
    AboutShellExecute = ShellExecuteW;
  }
  HWND OpenModeless() {
    if (!LoadAboutBoxControls()) return nullptr;
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), nullptr,
                                 AboutDialogProc, 0);
    return dialog_;
  }
  HWND dialog_ = nullptr;
};

RECT ClientRectOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Whether the control's part of a screen picture shows both the dialog's face colour
// and something drawn on it.
bool HasInk(const ScreenImage& picture, const RECT& pictureRect, HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  uint32_t face = ToPixel(GetSysColor(COLOR_BTNFACE));
  bool faceSeen = false, inkSeen = false;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      uint32_t pixel = picture.At(x - pictureRect.left, y - pictureRect.top);
      faceSeen |= pixel == face;
      inkSeen |= pixel != face;
    }
  return faceSeen && inkSeen;
}

}  // namespace

TEST(AboutVersion, ReadsTheFixedFileVersionOfAFile) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_EQ(GetFileVersion64(path), 0x0001000000000017ull);
  EXPECT_EQ(GetFileVersion64("C:\\no\\such\\file.exe"), 0u);
  char folder[MAX_PATH], plain[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "ver", 0, plain);  // an empty file: no version block
  EXPECT_EQ(GetFileVersion64(plain), 0u);
  DeleteFileA(plain);
}

TEST(AboutTemplate, DialogHeaderAsDesigned) {
  HRSRC found = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  auto* words = static_cast<const WORD*>(LockResource(LoadResource(GetModuleHandleW(nullptr), found)));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[0], 1);       // extended template
  EXPECT_EQ(words[1], 0xFFFF);  // signature
  DWORD helpId, exStyle, style;
  memcpy(&helpId, words + 2, 4);
  memcpy(&exStyle, words + 4, 4);
  memcpy(&style, words + 6, 4);
  EXPECT_EQ(helpId, 0u);
  EXPECT_EQ(exStyle, 0u);
  EXPECT_EQ(style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME |
                                      DS_FIXEDSYS));
  EXPECT_EQ(words[8], 4);  // controls
  const short* box = reinterpret_cast<const short*>(words + 9);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[2], 166);
  EXPECT_EQ(box[3], 80);
}

TEST_F(AboutBoxTest, ShowsTheVersionLeftAlignedInTheMovedTextControl) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND text = GetDlgItem(dialog, IDC_ABOUT_TEXT);
  char shown[4096] = "";
  GetWindowTextA(text, shown, sizeof shown);
  std::string lines = shown;
  EXPECT_EQ(lines, AboutText);
  size_t first = lines.find("\r\n");
  size_t second = lines.find("\r\n", first + 2);
  ASSERT_NE(second, std::string::npos) << lines;
  EXPECT_EQ(lines.substr(0, first), "Tessaloranth v1.0.0 build:23");
  EXPECT_EQ(lines[second - 1], '.');  // the copyright notice ends with a full stop
  std::string date = lines.substr(second + 2);
  EXPECT_EQ(date.size(), 11u) << date;  // "Mmm dd yyyy"
  EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3)), std::string::npos);

  // At 96 DPI: 70,12 sized 140 x 50 pixels.
  RECT rect = ClientRectOf(text);
  EXPECT_EQ(rect.left, 70);
  EXPECT_EQ(rect.top, 12);
  EXPECT_EQ(rect.right - rect.left, 140);
  EXPECT_EQ(rect.bottom - rect.top, 50);
  LONG style = GetWindowLongA(text, GWL_STYLE);
  EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_GROUP), WS_CHILD | WS_VISIBLE | WS_GROUP);

  EXPECT_NE(SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_GETICON, 0, 0), 0);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDC_ABOUT_LINK), GWL_STYLE) & WS_TABSTOP, WS_TABSTOP);
}

// On a monitor at 150 percent the text's pixels scale by 144 over 96, and the icon with
// them (the DPI played through the function Wine lacks). The box opens centred on the
// work area of the monitor the menu was on.
UINT WINAPI DpiOfEveryWindow144(HWND) {
  return 144;
}

TEST_F(AboutBoxTest, TextScalesWithTheMonitorsDpiAndTheBoxIsCentredOnTheMenusMonitor) {
  DpiFunctions& functions = SystemDpiFunctions();
  DpiFunctions saved = functions;
  functions.getDpiForWindow = DpiOfEveryWindow144;
  POINT menuAt = {30, 40};
  PlaceAboutBoxNear(menuAt);
  HWND dialog = OpenModeless();
  functions = saved;
  ASSERT_NE(dialog, nullptr);
  RECT rect = ClientRectOf(GetDlgItem(dialog, IDC_ABOUT_TEXT));
  EXPECT_EQ(rect.left, 105);
  EXPECT_EQ(rect.top, 18);
  EXPECT_EQ(rect.right - rect.left, 210);
  EXPECT_EQ(rect.bottom - rect.top, 75);
  HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_GETICON, 0, 0));
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bitmap;
  ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof bitmap, &bitmap));
  EXPECT_EQ(bitmap.bmWidth, 48);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  MONITORINFO monitor;
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(menuAt, MONITOR_DEFAULTTONEAREST), &monitor));
  RECT box;
  GetWindowRect(dialog, &box);
  EXPECT_LE(std::abs((box.left + box.right) - (monitor.rcWork.left + monitor.rcWork.right)), 1);
  EXPECT_LE(std::abs((box.top + box.bottom) - (monitor.rcWork.top + monitor.rcWork.bottom)), 1);
}

// A click on the link, and Enter on it, open the home page; the box stays open.
TEST_F(AboutBoxTest, LinkOpensTheHomePageThroughTheShell) {
  HWND dialog = OpenModeless();
  ASSERT_NE(dialog, nullptr);
  HWND link = GetDlgItem(dialog, IDC_ABOUT_LINK);
  ASSERT_NE(link, nullptr);

  // Click along the text's row until the link answers: "Visit: " comes first.
  RECT client;
  GetClientRect(link, &client);
  int y = 6;
  for (int x = client.left + 2; x < client.right && OpenCalls.empty(); x += 4) {
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  ASSERT_EQ(OpenCalls.size(), 1u);
  SetFocus(link);
  SendMessageW(link, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(OpenCalls.size(), 2u);
  for (const OpenCall& call : OpenCalls) {
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_EQ(call.verb, L"open");
    EXPECT_EQ(call.file, Widen(TESS_HOMEPAGE_URL));
    EXPECT_TRUE(call.noParameters);
    EXPECT_TRUE(call.noDirectory);
    EXPECT_EQ(call.show, SW_SHOW);
  }
  EXPECT_TRUE(IsWindow(dialog));
}

// The box run modally as the menu command runs it: Esc ends it with IDCANCEL, Enter on
// the default button with IDOK. The first opening is photographed. (Each hiding of a
// captioned window costs Wine about 2 s without a window manager, so the cases are few.)
TEST_F(AboutBoxTest, ModalBoxEndsWithOkOrCancel_display) {
  struct Case {
    WPARAM key;
    INT_PTR result;
  } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
  bool photographed = false;
  for (const Case& c : cases) {
    bool shown = false;
    ScreenImage picture;
    std::thread driver([&] {
      HWND box = nullptr;
      shown = WaitUntil([&] {
        box = FindWindowW(nullptr, L"About Tessaloranth");
        return box && IsWindowVisible(box);
      });
      if (!box) return;
      if (!photographed && shown) {
        RECT rect;
        GetWindowRect(box, &rect);
        // The box opens at the screen's corner; a capture may not start off the screen.
        RECT around = {0, 0, rect.right + 10, rect.bottom + 10};
        // Mapped and painted: the face colour shows, and the text and the link have ink.
        WaitUntil(
            [&] {
              picture = CaptureRect(nullptr, around);
              return HasInk(picture, around, GetDlgItem(box, IDC_ABOUT_TEXT)) &&
                     HasInk(picture, around, GetDlgItem(box, IDC_ABOUT_LINK));
            },
            5000);
      }
      PostMessageW(box, WM_KEYDOWN, c.key, 0);
    });
    INT_PTR result = ShowAboutBox(nullptr);
    driver.join();
    ASSERT_TRUE(shown);
    EXPECT_EQ(result, c.result) << c.key;
    if (!photographed) {
      EXPECT_TRUE(SavePng(picture, ScreenshotPath("about_box.png")));
      photographed = true;
    }
  }
  EXPECT_TRUE(OpenCalls.empty());

  // The first opening started COM for this thread, apartment-threaded, for the shell
  // that opens the link; shutdown ends it.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
  CoUninitialize();
  EndAboutBoxSupport();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_OK);
  CoUninitialize();
}
