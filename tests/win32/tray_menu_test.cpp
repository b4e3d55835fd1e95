// The tray popup as built from the resource, read back entry by entry, and tracked for
// real on the virtual display.
#include "tray/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/identifiers.h"
#include "app/main_window.h"
#include "config/friend_table.h"
#include "config/configuration.h"
#include "screen_capture.h"
#include "tray/menu_draw.h"
#include "wait_until.h"

namespace {

struct ReadItem {
  UINT type;
  UINT state;
  UINT id;
  ULONG_PTR data;
  std::wstring text;
};

ReadItem ReadByPosition(HMENU menu, int position) {
  wchar_t text[1100] = L"";
  MENUITEMINFOW item;
  ZeroMemory(&item, sizeof item);
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
  item.dwTypeData = text;
  item.cch = ARRAYSIZE(text);
  EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &item)) << position;
  return ReadItem{item.fType, item.fState, item.wID, item.dwItemData, text};
}

// Points the global friend table at records of the test for the life of the fixture.
class TrayMenuTest : public ::testing::Test {
 protected:
  void UseFriends(std::vector<Friend> friends) {
    records_ = std::move(friends);
    Friends.count = static_cast<int32_t>(records_.size());
    Friends.capacity = Friends.count;
    Friends.items = records_.data();
  }
  void TearDown() override { Friends = FriendTable{0, 0, nullptr}; }

  std::vector<Friend> records_;
};

// A friend that can be sent to unless receiveOnly, holding its hotkey when it names one.
Friend MakeFriend(const char* name, const char* hotkey, uint32_t address, bool receiveOnly = false) {
  return Friend{const_cast<char*>(name),
                const_cast<char*>(hotkey),
                address,
                static_cast<uint16_t>(hotkey[0] ? 1 : 0),
                receiveOnly ? kReachReceiveOnly : kReachSendable,
                HotkeySpec{0, 0}};
}

}  // namespace

TEST(TrayMenuEntries, DescriptionsCarryExactlyTheFieldsInserted) {
  wchar_t text[] = L"x\ty";
  MENUITEMINFOW item;
  FillMemory(&item, sizeof item, 0xCC);
  FillEntryItemInfo(&item, 1425, text);
  EXPECT_EQ(item.cbSize, 48u);
  EXPECT_EQ(item.fMask, static_cast<UINT>(MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA));
  EXPECT_EQ(item.fType, static_cast<UINT>(MFT_OWNERDRAW));
  EXPECT_EQ(item.fState, 0u);
  EXPECT_EQ(item.wID, 1425u);
  EXPECT_EQ(item.hSubMenu, nullptr);
  EXPECT_EQ(item.dwItemData, 0u);
  EXPECT_EQ(item.dwTypeData, text);

  FillMemory(&item, sizeof item, 0xCC);
  FillSeparatorItemInfo(&item);
  EXPECT_EQ(item.cbSize, 48u);
  EXPECT_EQ(item.fMask, static_cast<UINT>(MIIM_FTYPE));
  EXPECT_EQ(item.fType, static_cast<UINT>(MFT_SEPARATOR));
  EXPECT_EQ(item.wID, 0u);
  EXPECT_EQ(item.dwTypeData, nullptr);
}

// Under version 4 the callback carries where the menu goes (for a keyboard request the
// icon's corner, perhaps on a monitor left of the primary one); before it, the cursor.
TEST(TrayMenuPlace, FromTheCallbackUnderVersion4ElseTheCursor) {
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  struct Case {
    UINT version;
    WPARAM wParam;
    LONG x, y;
  } cases[] = {
      {NOTIFYICON_VERSION_4, MAKEWPARAM(1890, 1060), 1890, 1060},
      {NOTIFYICON_VERSION_4, MAKEWPARAM(static_cast<WORD>(-1500), 1040), -1500, 1040},
      {NOTIFYICON_VERSION_4, MAKEWPARAM(300, static_cast<WORD>(-20)), 300, -20},
      {0, ID_TRAY_ICON, cursor.x, cursor.y},
  };
  for (const Case& c : cases) {
    POINT at = TrayMenuPoint(c.version, c.wParam);
    EXPECT_EQ(at.x, c.x) << c.version << " " << c.wParam;
    EXPECT_EQ(at.y, c.y) << c.version << " " << c.wParam;
  }
}

TEST_F(TrayMenuTest, ThreeFriendsThenSeparatorPasteAndTheResourceItems) {
  UseFriends({MakeFriend("Bob", "CTRL+F1", 0x0A000002),
              MakeFriend("Ren\xC3\xA9 \xE6\x9D\x8E \xF0\x9F\x98\x80", "", 0xC0A80114, true),
              MakeFriend("Al&ice", "CTRL+ALT+F5 extra words", 0xFFFFFFFF)});
  strcpy(PasteHotkeyText, "CTRL+SHIFT+INS");
  HMENU bar = BuildTrayMenu();
  PasteHotkeyText[0] = '\0';
  ASSERT_NE(bar, nullptr);
  HMENU popup = GetSubMenu(bar, 0);
  EXPECT_EQ(CurrentTrayMenu, popup);
  ASSERT_EQ(GetMenuItemCount(popup), 9);

  struct Expected {
    UINT type;
    UINT id;
    const wchar_t* text;
  } expected[] = {
      {MFT_OWNERDRAW, 1424, L"=> Bob (10.0.0.2)\tCTRL+F1"},
      {MFT_OWNERDRAW, 1425, L"=> Ren\u00E9 \u674E \U0001F600 (192.168.1.20)\t"},
      {MFT_OWNERDRAW, 1426, L"=> Al&ice (255.255.255.255)\tCTRL+ALT+F5 extra words"},
      {MFT_SEPARATOR, 0, L""},
      {MFT_OWNERDRAW, 1428, L"<= Paste from Network\tCTRL+SHIFT+INS"},
      {MFT_SEPARATOR, 0, L""},
      {MFT_STRING, IDM_ABOUT, L"&About ..."},
      {MFT_SEPARATOR, 0, L""},
      {MFT_STRING, IDM_EXIT, L"E&xit"},
  };
  for (int i = 0; i < 9; ++i) {
    ReadItem item = ReadByPosition(popup, i);
    EXPECT_EQ(item.type, expected[i].type) << i;
    if (expected[i].type == MFT_SEPARATOR) continue;
    // Unchecked, not default; enabled but for the friend that only sends to us.
    EXPECT_EQ(item.state, i == 1 ? static_cast<UINT>(MFS_DISABLED) : 0u) << i;
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.data, 0u) << i;
    EXPECT_EQ(item.text, expected[i].text) << i;
  }
  // The separator's position holds no command: 1427 names no entry.
  MENUITEMINFOW probe;
  ZeroMemory(&probe, sizeof probe);
  probe.cbSize = sizeof probe;
  probe.fMask = MIIM_ID;
  EXPECT_FALSE(GetMenuItemInfoW(popup, 1427, FALSE, &probe));
  EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(TrayMenuTest, WithoutFriendsThePopupStartsWithASeparator) {
  HMENU bar = BuildTrayMenu();
  HMENU popup = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(popup), 6);
  EXPECT_EQ(ReadByPosition(popup, 0).type, static_cast<UINT>(MFT_SEPARATOR));
  ReadItem paste = ReadByPosition(popup, 1);
  EXPECT_EQ(paste.type, static_cast<UINT>(MFT_OWNERDRAW));
  EXPECT_EQ(paste.id, 1425u);
  EXPECT_EQ(paste.text, L"<= Paste from Network\t") << "no paste hotkey, no shortcut";
  EXPECT_EQ(ReadByPosition(popup, 2).type, static_cast<UINT>(MFT_SEPARATOR));
  EXPECT_EQ(ReadByPosition(popup, 3).id, static_cast<UINT>(IDM_ABOUT));
  DestroyMenu(bar);
}

TEST_F(TrayMenuTest, OverlongNameAndHotkeyAreCutToTheEntryBuffer) {
  std::string name(3000, 'n');
  std::string hotkey(3000, 'h');
  UseFriends({MakeFriend(name.c_str(), hotkey.c_str(), 0x01020304)});
  HMENU bar = BuildTrayMenu();
  ReadItem item = ReadByPosition(GetSubMenu(bar, 0), 0);
  EXPECT_EQ(item.text, L"=> " + std::wstring(1020, L'n'));
  DestroyMenu(bar);
}

namespace {

std::vector<WORD> Commands;
WNDPROC MainWindowOriginalProc = nullptr;

// Records the commands the popup sends and keeps friend and paste commands from
// reaching the clipboard code, which is not under test here.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Commands.push_back(LOWORD(wParam));
    if (LOWORD(wParam) >= IDM_FRIEND_BASE) return 0;
  }
  return CallWindowProcW(MainWindowOriginalProc, hwnd, message, wParam, lParam);
}

// The real main window with its real procedure, made once per process.
HWND RecordingMainWindow() {
  if (!MainWindow) {
    CreateMenuFont();
    if (!CreateMainWindow(GetModuleHandleW(nullptr))) return nullptr;
    MainWindowOriginalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
  }
  return MainWindow;
}

bool SameColor(uint32_t pixel, int systemColor) {
  return pixel == ToPixel(GetSysColor(systemColor));
}

}  // namespace

// Opens the popup on the virtual display as a right-button release on the tray icon
// does, moves the selection with the arrow key, photographs it and chooses the entry.
TEST_F(TrayMenuTest, ChosenEntryArrivesAsCommand_display) {
  UseFriends({MakeFriend("Bob", "CTRL+F1", 0x0A000002), MakeFriend("Carol", "", 0xC0A80114),
              MakeFriend("D&ave", "ALT+F5", 0x0A000004)});
  HWND window = RecordingMainWindow();
  ASSERT_NE(window, nullptr);
  Commands.clear();
  ASSERT_TRUE(SetCursorPos(200, 500));

  RECT popupRect = {0, 0, 0, 0};
  RECT selectedRect = {0, 0, 0, 0};
  bool shown = false, highlighted = false;
  ScreenImage picture;
  std::thread driver([&] {
    HWND popup = nullptr;
    shown = WaitUntil([&] {
      popup = FindWindowW(L"#32768", nullptr);
      return popup && IsWindowVisible(popup);
    });
    if (!shown) {
      EndMenu();  // never leave the test stuck in the modal popup
      return;
    }
    GetWindowRect(popup, &popupRect);
    // Down twice: the second friend.
    PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    highlighted = WaitUntil([&] {
      if (!GetMenuItemRect(nullptr, CurrentTrayMenu, 1, &selectedRect)) return false;
      ScreenImage row = CaptureRect(nullptr, selectedRect);
      return row.width > 4 && SameColor(row.At(2, 2), COLOR_HIGHLIGHT);
    });
    RECT around = {popupRect.left - 20, popupRect.top - 20, popupRect.right + 20, popupRect.bottom + 20};
    picture = CaptureRect(nullptr, around);
    PostMessageW(popup, WM_KEYDOWN, highlighted ? VK_RETURN : VK_ESCAPE, 0);
  });
  PostMessageW(window, WM_TRAYNOTIFY, ID_TRAY_ICON, WM_RBUTTONUP);
  // Dispatching the tray message runs the modal popup until the driver ends it.
  bool commandSeen = WaitUntil([&] { return !Commands.empty(); }, 15000);
  driver.join();

  ASSERT_TRUE(shown);
  EXPECT_TRUE(SavePng(picture, ScreenshotPath("tray_menu.png")));
  // Bottom-left corner at the cursor.
  EXPECT_EQ(popupRect.left, 200);
  EXPECT_EQ(popupRect.bottom, 500);
  ASSERT_TRUE(highlighted);
  ASSERT_TRUE(commandSeen);
  EXPECT_EQ(Commands, std::vector<WORD>{1425});
  EXPECT_FALSE(IsMenu(CurrentTrayMenu));  // destroyed once closed; the handle is left stale

  // In the picture: the selected row is highlight-coloured with its label drawn in the
  // highlight-text colour, starting after the empty column.
  int rowTop = selectedRect.top - popupRect.top + 20;
  int rowLeft = selectedRect.left - popupRect.left + 20;
  int firstText = -1;
  for (int x = rowLeft; x < rowLeft + (selectedRect.right - selectedRect.left) && firstText < 0; ++x)
    for (int y = rowTop; y < rowTop + (selectedRect.bottom - selectedRect.top); ++y)
      if (!SameColor(picture.At(x, y), COLOR_HIGHLIGHT)) {
        firstText = x - rowLeft;
        break;
      }
  EXPECT_GE(firstText, 17);
  EXPECT_LE(firstText, 20);
}
