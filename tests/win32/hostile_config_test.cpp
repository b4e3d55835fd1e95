// A configuration file written to hurt: a long "Friends" section, a name of 2,000
// characters, values with ten numbers and numbers beyond 32 bits, a hotkey text of 1,000
// characters, two friends with one hotkey, 600 friends. Start-up goes on, every friend is
// loaded and listed in the menu, and the tip, the balloon, the menu texts and the painted
// text are cut to their buffers.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/main_window_handle.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "tray/arrival_text.h"
#include "tray/menu_draw.h"
#include "tray/notify.h"
#include "tray/tray_menu.h"

namespace {

const std::string kLongName(2000, 'N');
const std::string kLongHotkey = "CTRL+ALT+F4 " + std::string(988, 'h');

struct Entry {
  std::string key, value;
};

// The special entries first, then 600 ordinary friends.
std::vector<Entry> HostileEntries() {
  std::vector<Entry> entries = {
      {kLongName, "10.0.0.1,CTRL+ALT+F1"},
      {"Ten", "1.2.3.4.5.6.7.8.9.10,CTRL+ALT+F2"},
      {"Huge", "4294967297.-99999999999.+7.2147483648,CTRL+ALT+F3"},
      {"LongHotkey", "10.0.0.4," + kLongHotkey},
      {"TwinA", "10.0.0.5,CTRL+ALT+F5"},
      {"TwinB", "10.0.0.6,CTRL+ALT+F5"},
  };
  for (int i = 0; i < 600; ++i) {
    char name[16], value[32];
    snprintf(name, sizeof name, "f%03d", i);
    snprintf(value, sizeof value, "10.1.%d.%d,", i / 256, i % 256);
    entries.push_back({name, value});
  }
  return entries;
}

class HostileConfigTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA winsock;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock), 0);
    CreateMenuFont();
    MainWindow = CreateWindowExW(0, L"STATIC", L"main", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "tess-hostile-config";
    CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    FILE* ini = fopen("Tessaloranth.ini", "wb");
    ASSERT_NE(ini, nullptr);
    fputs("[Global]\r\nPort=0\r\n[Friends]\r\n", ini);
    for (const Entry& e : HostileEntries()) fprintf(ini, "%s=%s\r\n", e.key.c_str(), e.value.c_str());
    fclose(ini);
    LoadConfiguration();
  }
};

TEST_F(HostileConfigTest, LoadsEveryFriendInOrder) {
  std::vector<Entry> entries = HostileEntries();
  ASSERT_EQ(Friends.count, static_cast<int32_t>(entries.size()));
  for (int32_t i = 0; i < Friends.count; ++i) EXPECT_EQ(Friends.items[i].name, entries[i].key) << i;
  EXPECT_EQ(ConfiguredPort, 17891) << "Port=0 is no port";
}

TEST_F(HostileConfigTest, OddValuesGiveTheirDefinedAddressesAndHotkeys) {
  // Ten numbers and numbers beyond 255 are no address: such a friend is never sent to,
  // and no number spills into another address.
  for (int i : {1, 2}) {
    EXPECT_EQ(Friends.items[i].reach, kReachBadAddress) << i;
    EXPECT_EQ(Friends.items[i].address, 0u) << i;
  }
  EXPECT_EQ(Friends.items[3].hotkeyText, kLongHotkey);
  // Only the first twin holds the chord.
  EXPECT_EQ(Friends.items[4].hotkeyId, 0x4334);
  EXPECT_EQ(Friends.items[5].hotkeyId, 0);
}

TEST_F(HostileConfigTest, TipAndBalloonAreCutToTheirFields) {
  const uint8_t clip[] = {4, 0, 0, 0, 'a', 'b', 'c', 0};
  char16_t text[kArrivalTextSize];
  ComposeArrivalText(text, Friends.items[0].name, clip + 4);
  NOTIFYICONDATAW data;
  memset(&data, 0xCC, sizeof data);
  FillArrivalIconData(&data, MainWindow, reinterpret_cast<const wchar_t*>(text),
                      reinterpret_cast<const wchar_t*>(text));
  EXPECT_EQ(wcslen(data.szTip), 127u);
  EXPECT_EQ(wcslen(data.szInfo), 255u);
  EXPECT_STREQ(data.szInfoTitle, L"Tessaloranth");
  EXPECT_EQ(std::wstring(data.szInfo, 30), L"You received text from NNNNNNN");
}

TEST_F(HostileConfigTest, MenuListsEveryFriendAndPaintsTheCutText) {
  HMENU bar = BuildTrayMenu();
  HMENU popup = GetSubMenu(bar, 0);
  // The friends, a separator, the paste entry, and the four items of the resource.
  ASSERT_EQ(GetMenuItemCount(popup), Friends.count + 6);
  for (int32_t i = 0; i < Friends.count; ++i) EXPECT_EQ(GetMenuItemID(popup, i), 1424u + i) << i;
  EXPECT_EQ(GetMenuItemID(popup, Friends.count + 1), 1424u + Friends.count + 1);

  wchar_t text[kEntryTextBufferSize];
  ReadEntryText(popup, 1424, text);
  EXPECT_EQ(wcslen(text), 499u);  // "=> " and the name, cut to the painter's buffer
  EXPECT_EQ(std::wstring(text, 8), L"=> NNNNN");

  // Painting and measuring the longest entries stays inside their buffers.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 400, 20);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT item = {0, 0, 400, 20};
  for (UINT id : {1424u, 1427u}) DrawMenuItem(dc, popup, id, ODS_SELECTED, &item);
  MEASUREITEMSTRUCT request;
  ZeroMemory(&request, sizeof request);
  request.CtlType = ODT_MENU;
  request.itemID = 1427;
  MeasureMenuItem(popup, &request, 2);
  EXPECT_GT(request.itemWidth, 33u);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyMenu(bar);
}

}  // namespace
