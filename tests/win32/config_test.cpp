// Start-up against real ini files, as WinMain does it: LoadConfiguration (the port, the
// friends), then the sockets and the hotkeys made from what it read.
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/hotkeys.h"
#include "app/transfer_notices.h"
#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "base/system_message.h"
#include "config/config.h"
#include "config/config_problems.h"
#include "config/friend_table.h"
#include "config/ini_path.h"
#include "transfer/sockets.h"
#include "tray/notify.h"
#include "transfer/send.h"

namespace {

// A hotkey is registered exactly when another window cannot take the same chord.
bool ChordIsTaken(UINT modifiers, UINT key) {
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  bool registered = RegisterHotKey(other, 1, modifiers, key);
  DWORD error = GetLastError();
  if (registered) UnregisterHotKey(other, 1);
  DestroyWindow(other);
  return !registered && error == ERROR_HOTKEY_ALREADY_REGISTERED;
}

// The local port of a bound socket, or 0.
u_short BoundPort(SOCKET s) {
  sockaddr_in local;
  int length = sizeof local;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  EXPECT_EQ(local.sin_addr.s_addr, htonl(INADDR_ANY));
  return ntohs(local.sin_port);
}

// A plain UDP socket of the test bound to the port on all interfaces, or INVALID_SOCKET.
// By default it holds the port alone (on Windows a socket with SO_REUSEADDR could take
// it otherwise); with SO_REUSEADDR it tries to share a port that another socket holds.
SOCKET BindTestSocket(u_short port, int option = SO_EXCLUSIVEADDRUSE) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&on), sizeof on);
  sockaddr_in local;
  ZeroMemory(&local, sizeof local);
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return s;
  closesocket(s);
  return INVALID_SOCKET;
}

// A port that was free a moment ago, picked by the system, so that runs side by side
// (also of other engineers' tests on this machine) never meet on a fixed number.
u_short FreePort() {
  SOCKET probe = BindTestSocket(0);
  u_short port = probe != INVALID_SOCKET ? BoundPort(probe) : 0;
  if (probe != INVALID_SOCKET) closesocket(probe);
  return port;
}

bool IsUdpSocket(SOCKET s) {
  int type = 0, length = sizeof type;
  return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0 &&
         type == SOCK_DGRAM;
}

class ConfigTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA winsock;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock), 0);
    MainWindow = CreateWindowExW(0, L"STATIC", L"main", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(MainWindow, nullptr);
  }
  static void TearDownTestSuite() {
    DestroyWindow(MainWindow);
    WSACleanup();
  }

  // Each test reads from a directory of its own, made the current directory.
  void SetUp() override {
    GetCurrentDirectoryA(MAX_PATH, previousDirectory_);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    directory_ =
        std::string(temp) + "tess-config-" + testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(CreateDirectoryA(directory_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(SetCurrentDirectoryA(directory_.c_str()));
  }

  void TearDown() override {
    Unload();
    SetCurrentDirectoryA(previousDirectory_);
    DeleteFileA((directory_ + "\\Tessaloranth.ini").c_str());
    RemoveDirectoryA(directory_.c_str());
  }

  // What WinMain does at start-up.
  static void StartUp() {
    LoadConfiguration();
    OpenSockets(ConfiguredPort, &StartupProblems);
    RegisterHotkeys(MainWindow, &StartupProblems);
  }

  // Undoes everything StartUp did, so that the next start begins afresh.
  static void Unload() {
    UnregisterHotkeys(MainWindow);
    ReleaseFriends(&Friends);
    CloseSendSocket();
    if (ReceiveSocket != INVALID_SOCKET) closesocket(ReceiveSocket);
    ReceiveSocket = INVALID_SOCKET;
    ConfiguredPort = 0;
    AcceptFriendsOnly = false;
    SharedKeyStatus = kNoSharedKey;
  }

  void WriteFileBytes(const char* name, const std::string& bytes) {
    FILE* file = fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }

  // The [Global] section with the port, then the rest.
  void WriteIni(int32_t port, const std::string& rest) {
    std::string text = "[Global]\r\nPort=" + std::to_string(port) + "\r\n" + rest;
    FILE* file = fopen("Tessaloranth.ini", "wb");
    ASSERT_NE(file, nullptr);
    fputs(text.c_str(), file);
    fclose(file);
  }

  char previousDirectory_[MAX_PATH];
  std::string directory_;
};

std::string Utf16(const std::wstring& text, bool bigEndian) {
  std::string out;
  for (wchar_t unit : text) {
    char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// Whatever encoding the file was saved in, the port is read from a [Global] section on
// its first line and the friends' names are kept in UTF-8, whole.
TEST_F(ConfigTest, IniInEveryEncodingGivesTheSameNames) {
  u_short port = FreePort();
  ASSERT_NE(port, 0);
  const std::string head = "[Global]\r\nPort=" + std::to_string(port) + "\r\n[Friends]\r\n";
  const std::wstring wideHead(head.begin(), head.end());
  const std::string utf8 =
      head +
      "J\xC3\xBCrgen=10.0.0.1\r\n\xCE\x94\xCE\xAE\xCE\xBC\xCE\xB7\xCF\x84\xCF\x81\xCE\xB1 "
      "\xE6\x9D\x8E=10.0.0.2,\r\n";
  const std::wstring wide =
      wideHead + L"J\u00FCrgen=10.0.0.1\r\n\u0394\u03AE\u03BC\u03B7\u03C4\u03C1\u03B1 \u674E=10.0.0.2,\r\n";
  struct Case {
    const char* what;
    std::string file;
    const char* second;  // the second friend's name
  } cases[] = {
      {"UTF-8 with the byte-order mark", "\xEF\xBB\xBF" + utf8, nullptr},
      {"UTF-8 without a mark", utf8, nullptr},
      {"UTF-16 with the mark", "\xFF\xFE" + Utf16(wide, false), nullptr},
      {"big-endian UTF-16 with the mark", "\xFE\xFF" + Utf16(wide, true), nullptr},
      // In code page 1252 0xFC is u-umlaut and 0x80 the euro sign.
      {"ANSI", head + "J\xFCrgen=10.0.0.1\r\n\x80uro=10.0.0.2,\r\n", "\xE2\x82\xACuro"},
  };
  for (const Case& c : cases) {
    WriteFileBytes("Tessaloranth.ini", c.file);
    LoadConfiguration();
    EXPECT_EQ(ConfiguredPort, port) << c.what;
    ASSERT_EQ(Friends.count, 2) << c.what;
    EXPECT_STREQ(Friends.items[0].name, "J\xC3\xBCrgen") << c.what;
    EXPECT_STREQ(
        Friends.items[1].name,
        c.second ? c.second : "\xCE\x94\xCE\xAE\xCE\xBC\xCE\xB7\xCF\x84\xCF\x81\xCE\xB1 \xE6\x9D\x8E")
        << c.what;
    EXPECT_EQ(Friends.items[1].address, 0x0A000002u) << c.what;
    Unload();
  }
}

// An ini that exists and cannot be read (another program holds it open without sharing):
// the program never runs with another key than the file holds, so it refuses every clip,
// and says so.
TEST_F(ConfigTest, UnreadableIniRefusesEverythingAndSaysSo) {
  WriteIni(FreePort(), "SharedKey=secret\r\n[Friends]\r\nBob=10.0.0.1,\r\n");
  HANDLE held = CreateFileW(L"Tessaloranth.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  LoadConfiguration();
  CloseHandle(held);
  EXPECT_EQ(SharedKeyStatus, kSharedKeyFailed);
  EXPECT_EQ(Friends.count, 0);
  ASSERT_EQ(StartupProblems.count, 1);
  EXPECT_EQ(StartupProblems.items[0].kind, kProblemIniUnreadable);
  EXPECT_EQ(StartupProblems.items[0].error, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
}

TEST_F(ConfigTest, NoIniFileGivesTheDefaults) {
  StartUp();
  EXPECT_EQ(ConfiguredPort, 17891);
  EXPECT_EQ(Friends.count, 0);
  // WIN+INSERT names the Insert key, so the default paste hotkey can fire.
  EXPECT_TRUE(ChordIsTaken(MOD_WIN, VK_INSERT));
  if (ReceiveSocket != INVALID_SOCKET) {
    EXPECT_EQ(BoundPort(ReceiveSocket), 17891);
    EXPECT_EQ(BindTestSocket(17891), INVALID_SOCKET);
  } else {
    // The fixed default port is shared with anything else on this machine: a failed bind
    // is right only when the port really is taken.
    SOCKET probe = BindTestSocket(17891);
    EXPECT_EQ(probe, INVALID_SOCKET) << "port 17891 was free, yet the receive socket is not bound";
    if (probe != INVALID_SOCKET) closesocket(probe);
  }
}

// AcceptFrom and SharedKey: absent, nothing changes; present, the key is the passphrase's
// PBKDF2 (the example of docs/wire.md); an unknown AcceptFrom value is the strict one.
TEST_F(ConfigTest, AcceptFromAndSharedKey) {
  struct Case {
    std::string global;
    bool friendsOnly;
    SharedKeyState key;
  } cases[] = {
      {"", false, kNoSharedKey},
      {"AcceptFrom=all\r\nSharedKey=\r\n", false, kNoSharedKey},
      {"AcceptFrom=Friends\r\n", true, kNoSharedKey},
      {"AcceptFrom=Freinds\r\nSharedKey=  correct horse battery staple  \r\n", true, kSharedKeyReady},
      // Longer than the limit: refused whole, so nothing is sent or taken.
      {"SharedKey=" + std::string(1025, 'k') + "\r\n", false, kSharedKeyFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.global);
    WriteIni(FreePort(), c.global);
    LoadConfiguration();
    EXPECT_EQ(AcceptFriendsOnly, c.friendsOnly);
    EXPECT_EQ(SharedKeyStatus, c.key);
    if (c.key == kSharedKeyReady) {
      const uint8_t expected[kSharedKeySize] = {
          0x1c, 0x4d, 0xd6, 0x64, 0x41, 0xa7, 0xda, 0x1a, 0x7f, 0x0f, 0x2a, 0x09, 0x29, 0xc9, 0x23, 0x44,
          0x87, 0x37, 0xbc, 0xa5, 0x1e, 0x31, 0xfb, 0x71, 0x47, 0x0d, 0xf0, 0x59, 0x03, 0x2f, 0xfc, 0xc4};
      EXPECT_EQ(memcmp(SharedKey, expected, kSharedKeySize), 0);
    }
    Unload();
  }
}

TEST_F(ConfigTest, FullIniFillsTheFriendTableAndRegistersHotkeys) {
  u_short port = FreePort();
  ASSERT_NE(port, 0);
  int32_t configured = port;
  WriteIni(configured,
           "HotkeyPaste=CTRL+SHIFT+F11\r\n"
           "[Friends]\r\n"
           "Alice=127.0.0.1,CTRL+ALT+F9 and more words\r\n"
           "Bob=10.0.0.7\r\n"
           "no equals sign here\r\n"
           "Carol= 10 . 0 . 0 . 9 , SHIFT+ALT+F10\r\n"
           "Dave=192.168.1.300,\r\n");
  StartUp();

  EXPECT_EQ(ConfiguredPort, configured);
  EXPECT_EQ(BoundPort(ReceiveSocket), port);
  EXPECT_TRUE(ChordIsTaken(MOD_CONTROL | MOD_SHIFT, VK_F11));

  struct Expected {
    const char* name;
    const char* hotkeyText;
    uint32_t address;
    uint16_t hotkeyId;
    FriendReach reach;
  };
  const Expected kFriends[] = {
      {"Alice", "CTRL+ALT+F9 and more words", 0x7F000001, 0x4330, kReachSendable},
      {"Bob", "", 0x0A000007, 0, kReachReceiveOnly},
      {"Carol", "SHIFT+ALT+F10", 0x0A000009, 0x4332, kReachSendable},
      {"Dave", "", 0, 0, kReachBadAddress},  // never 192.168.1.44
  };
  ASSERT_EQ(Friends.count, 4);
  for (int i = 0; i < 4; ++i) {
    const Friend& f = Friends.items[i];
    EXPECT_STREQ(f.name, kFriends[i].name);
    EXPECT_STREQ(f.hotkeyText, kFriends[i].hotkeyText) << f.name;
    EXPECT_EQ(f.address, kFriends[i].address) << f.name;
    EXPECT_EQ(f.hotkeyId, kFriends[i].hotkeyId) << f.name;
    EXPECT_EQ(f.reach, kFriends[i].reach) << f.name;
  }
  EXPECT_TRUE(IsUdpSocket(SendSocket));
  EXPECT_TRUE(ChordIsTaken(MOD_CONTROL | MOD_ALT, VK_F9));
  EXPECT_TRUE(ChordIsTaken(MOD_SHIFT | MOD_ALT, VK_F10));
}

// Every problem of the ini is recorded once, in the order met, and a friend whose hotkey
// could not be had shows no shortcut; a port that is no port falls back to the default.
TEST_F(ConfigTest, ProblemsAreRecordedAndUnusableHotkeysShowNoShortcut) {
  HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(RegisterHotKey(other, 1, MOD_CONTROL | MOD_ALT, VK_F7));
  WriteIni(70000,
           "HotkeyPaste=CTRL+SHIFT+F11\r\n"
           "[Friends]\r\n"
           "Bob=10.0.0.1,CTRL+ALT+FOO\r\n"
           "Carol=fileserver,CTRL+F11\r\n"
           "Dave=10.0.0.3,SHIFT+ALT+F10\r\n"
           "Eve=10.0.0.4,SHIFT+ALT+F10\r\n"
           "Fay=10.0.0.5,CTRL+ALT+F7\r\n"
           "Gus=10.0.0.6,\r\n");
  StartUp();
  UnregisterHotKey(other, 1);
  DestroyWindow(other);

  EXPECT_EQ(ConfiguredPort, 17891);
  struct Expected {
    ConfigProblemKind kind;
    int32_t friendIndex, otherIndex;
    const char* text;
  } const expected[] = {
      {kProblemPort, -1, -1, "70000"},
      {kProblemHotkeyText, 0, -1, "CTRL+ALT+FOO"},
      {kProblemAddress, 1, -1, "fileserver"},
      {kProblemHotkeyShared, 3, 2, "SHIFT+ALT+F10"},
      {kProblemHotkeyTaken, 4, -1, "CTRL+ALT+F7"},
  };
  ASSERT_EQ(StartupProblems.count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(StartupProblems.items[i].kind, expected[i].kind) << i;
    EXPECT_EQ(StartupProblems.items[i].friendIndex, expected[i].friendIndex) << i;
    EXPECT_EQ(StartupProblems.items[i].otherIndex, expected[i].otherIndex) << i;
    EXPECT_STREQ(StartupProblems.items[i].text, expected[i].text) << i;
  }
  // Carol's address is bad, yet her hotkey is hers: pressed, it names the reason.
  const uint16_t ids[] = {0, 0x4331, 0x4332, 0, 0, 0};
  ASSERT_EQ(Friends.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Friends.items[i].hotkeyId, ids[i]) << i;
  EXPECT_EQ(Friends.items[5].reach, kReachSendable) << "a comma without a hotkey still sends";
  EXPECT_TRUE(ChordIsTaken(MOD_CONTROL, VK_F11));

  // A clean ini leaves nothing to report.
  TearDown();
  SetUp();
  WriteIni(FreePort(), "[Friends]\r\nBob=10.0.0.1,CTRL+ALT+F8\r\n");
  StartUp();
  EXPECT_EQ(StartupProblems.count, 0);
}

// The third friend's chord, typed, reaches MainWindow as WM_HOTKEY with id 0x4332.
TEST_F(ConfigTest, TypedFriendHotkeyArrivesWithItsId) {
  WriteIni(FreePort(), "[Friends]\r\nA=10.0.0.1,F13\r\nB=10.0.0.2\r\nC=10.0.0.3,SHIFT+ALT+F10\r\n");
  StartUp();
  ASSERT_EQ(Friends.count, 3);
  ASSERT_EQ(Friends.items[2].hotkeyId, 0x4332);

  const WORD keys[] = {VK_SHIFT, VK_MENU, VK_F10};
  INPUT inputs[6];
  ZeroMemory(inputs, sizeof inputs);
  for (int i = 0; i < 3; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[5 - i].type = INPUT_KEYBOARD;
    inputs[5 - i].ki.wVk = keys[i];
    inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  ASSERT_EQ(SendInput(6, inputs, sizeof(INPUT)), 6u);

  WPARAM id = 0;
  for (DWORD start = GetTickCount(); id != 0x4332 && GetTickCount() - start < 10000;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      if (message.message == WM_HOTKEY && message.hwnd == MainWindow) id = message.wParam;
  }
  EXPECT_EQ(id, 0x4332u);
}

// Another program, or a copy in another user's session, that binds the port with
// SO_REUSEADDR would take this user's clips on Windows; the receive socket keeps the port
// to itself. It also asks for a receive buffer that holds a burst of large clips.
TEST_F(ConfigTest, ReceiveSocketKeepsItsPortAndAsksForALargeBuffer) {
  u_short port = FreePort();
  WriteIni(port, "");
  StartUp();
  ASSERT_EQ(BoundPort(ReceiveSocket), port);

  SOCKET thief = BindTestSocket(port, SO_REUSEADDR);
  EXPECT_EQ(thief, INVALID_SOCKET) << "another socket took the port";
  if (thief != INVALID_SOCKET) closesocket(thief);

  SOCKET plain = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  int granted = GrantedReceiveBuffer(ReceiveSocket);
  std::printf("receive buffer: %d bytes granted, %d by default\n", granted, GrantedReceiveBuffer(plain));
  EXPECT_GT(granted, GrantedReceiveBuffer(plain));
  closesocket(plain);
}

// A port another socket holds: loading goes on, and the start-up problem names the port
// and the system's reason.
TEST_F(ConfigTest, TakenPortIsNamedAndLoadingGoesOn) {
  SOCKET holder = BindTestSocket(0);
  ASSERT_NE(holder, INVALID_SOCKET);
  u_short port = BoundPort(holder);
  WriteIni(port, "[Friends]\r\nAlice=127.0.0.1,CTRL+ALT+F8\r\n");
  StartUp();
  closesocket(holder);
  EXPECT_EQ(ReceiveSocket, INVALID_SOCKET);
  ASSERT_EQ(Friends.count, 1);
  EXPECT_TRUE(IsUdpSocket(SendSocket));
  EXPECT_TRUE(ChordIsTaken(MOD_CONTROL | MOD_ALT, VK_F8));
  ASSERT_EQ(StartupProblems.count, 1);
  EXPECT_EQ(StartupProblems.items[0].kind, kProblemPortBound);
  EXPECT_EQ(StartupProblems.items[0].number, port);
  EXPECT_EQ(StartupProblems.items[0].error, static_cast<uint32_t>(WSAEADDRINUSE));
}

// Windows refuses a bind in a range it reserves (or a port held exclusively by another
// session) with WSAEACCES, which Wine does not do: the bind is made to fail that way.
// A send socket that cannot be made is a problem of its own, and a send names it.
int WSAAPI BindRefused(SOCKET, const sockaddr*, int) {
  WSASetLastError(WSAEACCES);
  return SOCKET_ERROR;
}
SOCKET WSAAPI NoUdpSocket(int family, int type, int protocol) {
  if (protocol == IPPROTO_UDP) {
    WSASetLastError(WSAEMFILE);
    return INVALID_SOCKET;
  }
  return socket(family, type, protocol);
}

TEST_F(ConfigTest, SocketsThatCannotBeMadeAreNamed) {
  u_short port = FreePort();
  WriteIni(port, "[Friends]\r\nBob=127.0.0.1,\r\n");
  BindSocket = BindRefused;
  MakeSocket = NoUdpSocket;
  StartUp();
  BindSocket = bind;
  MakeSocket = socket;
  EXPECT_EQ(ReceiveSocket, INVALID_SOCKET);
  EXPECT_EQ(SendSocket, INVALID_SOCKET);
  ASSERT_EQ(StartupProblems.count, 2);
  EXPECT_EQ(StartupProblems.items[0].kind, kProblemSocket);
  EXPECT_EQ(StartupProblems.items[0].error, static_cast<uint32_t>(WSAEMFILE));
  EXPECT_EQ(StartupProblems.items[1].kind, kProblemPortBound);
  EXPECT_EQ(StartupProblems.items[1].number, port);
  EXPECT_EQ(StartupProblems.items[1].error, static_cast<uint32_t>(WSAEACCES));

  // A send names the reason the socket could not be made.
  SendReport report = SendClipboardToFriend(0, false);
  EXPECT_FALSE(report.sent);
  EXPECT_EQ(report.failure, kSendRefused);
  EXPECT_EQ(report.number, static_cast<uint32_t>(WSAEMFILE));
  ShowSendReport(0, report);
  char reason[kProblemTextCapacity];
  SystemMessageUtf8(WSAEMFILE, reason, sizeof reason);
  std::string expected =
      std::string("Not sent to Bob: ") + (reason[0] ? reason : "the system refused it (error 10024)") + ".";
  std::u16string notice = LatestNotice();
  EXPECT_EQ(std::string(notice.begin(), notice.end()), expected);
}

// Held hotkeys must not repeat: every chord is registered with kModNoRepeat, and again
// without it where the system refuses the flag (Windows Vista), which Wine never does.
std::vector<UINT> RegisteredModifiers;
bool RefuseNoRepeat = false;
BOOL WINAPI RecordingRegistration(HWND window, int id, UINT modifiers, UINT key) {
  RegisteredModifiers.push_back(modifiers);
  if (RefuseNoRepeat && (modifiers & kModNoRepeat)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return RegisterHotKey(window, id, modifiers, key);
}

TEST_F(ConfigTest, HotkeysAreRegisteredWithoutRepeatWhereTheSystemAllows) {
  WriteIni(FreePort(), "HotkeyPaste=CTRL+SHIFT+F11\r\n[Friends]\r\nBob=10.0.0.1,CTRL+ALT+F9\r\n");
  RegisterHotkeyCall = RecordingRegistration;
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "the flag refused" : "the flag taken");
    RefuseNoRepeat = refuse;
    RegisteredModifiers.clear();
    StartUp();
    std::vector<UINT> expected = {kModNoRepeat | MOD_CONTROL | MOD_SHIFT,
                                  kModNoRepeat | MOD_CONTROL | MOD_ALT};
    if (refuse)
      expected = {kModNoRepeat | MOD_CONTROL | MOD_SHIFT, MOD_CONTROL | MOD_SHIFT,
                  kModNoRepeat | MOD_CONTROL | MOD_ALT, MOD_CONTROL | MOD_ALT};
    EXPECT_EQ(RegisteredModifiers, expected);
    EXPECT_EQ(StartupProblems.count, 0);
    EXPECT_TRUE(ChordIsTaken(MOD_CONTROL | MOD_SHIFT, VK_F11));
    EXPECT_TRUE(ChordIsTaken(MOD_CONTROL | MOD_ALT, VK_F9));
    Unload();
    EXPECT_FALSE(ChordIsTaken(MOD_CONTROL | MOD_ALT, VK_F9)) << "unregistered";
  }
  RegisterHotkeyCall = RegisterHotKey;
}

// No buffer limits the section any more: a long one is read whole.
TEST_F(ConfigTest, LongFriendsSectionIsReadWhole) {
  std::string friends = "[Friends]\r\n";
  for (int i = 0; i < 1000; ++i) friends += "Friend" + std::to_string(i) + "=10.0.0.1\r\n";
  WriteIni(FreePort(), friends);
  LoadConfiguration();
  ASSERT_EQ(Friends.count, 1000);
  for (int32_t i = 0; i < Friends.count; ++i)
    ASSERT_EQ(std::string(Friends.items[i].name), "Friend" + std::to_string(i));
}

}  // namespace

namespace {

// Friend 3328 would get the paste hotkey's id (0x4330 + 3328 = 0x5030): it gets no
// hotkey instead, and the paste hotkey stays registered.
TEST_F(ConfigTest, NoFriendHotkeyTakesThePasteHotkeysId) {
  const int32_t count = ID_HOTKEY_PASTE - ID_HOTKEY_FRIEND_BASE + 1;
  std::string friends = "HotkeyPaste=WIN+INS\r\n[Friends]\r\n";
  for (int32_t i = 0; i < count - 2; ++i) friends += "F" + std::to_string(i) + "=10.0.0.1\r\n";
  friends += "BeforeLast=10.0.0.1,CTRL+ALT+F8\r\nLast=10.0.0.1,CTRL+ALT+F9\r\n";
  WriteIni(FreePort(), friends);
  StartUp();
  ASSERT_EQ(Friends.count, count);
  EXPECT_EQ(Friends.items[count - 2].hotkeyId, ID_HOTKEY_PASTE - 1);
  EXPECT_EQ(Friends.items[count - 1].hotkeyId, 0);
  EXPECT_TRUE(ChordIsTaken(MOD_CONTROL | MOD_ALT, VK_F8));
  EXPECT_FALSE(ChordIsTaken(MOD_CONTROL | MOD_ALT, VK_F9));
  EXPECT_TRUE(ChordIsTaken(MOD_WIN, VK_INSERT));
}

}  // namespace

namespace {

// The executable's folder, as the seam names it.
std::wstring ExecutableFolder;
DWORD WINAPI ExecutableIn(HMODULE, LPWSTR name, DWORD size) {
  std::wstring path = ExecutableFolder + L"\\Tessaloranth.exe";
  if (path.size() + 1 > size) return 0;
  wcscpy(name, path.c_str());
  return static_cast<DWORD>(path.size());
}

std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  return folder;
}

// The profile functions look for a name without a full path in the Windows directory,
// so the ini is named by its full path: the current directory's, or, when that holds
// none (started from a Run key the current directory is the system folder), the one
// beside the executable.
TEST_F(ConfigTest, IniIsTheCurrentDirectorysElseTheOneBesideTheExecutable) {
  ExecutableFolder = CurrentFolder() + L"\\program";
  ASSERT_TRUE(CreateDirectoryW(ExecutableFolder.c_str(), nullptr));
  const std::wstring besideExecutable = ExecutableFolder + L"\\Tessaloranth.ini";
  ModuleFileName = ExecutableIn;
  wchar_t path[MAX_PATH];

  ASSERT_TRUE(FindIniFile(path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), CurrentFolder() + L"\\Tessaloranth.ini") << "neither exists";

  u_short port = FreePort();
  std::string text = "[Global]\r\nPort=" + std::to_string(port) + "\r\n[Friends]\r\nAlice=10.0.0.1\r\n";
  FILE* file = _wfopen(besideExecutable.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  fputs(text.c_str(), file);
  fclose(file);
  ASSERT_TRUE(FindIniFile(path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), besideExecutable);
  LoadConfiguration();
  EXPECT_EQ(ConfiguredPort, port);
  EXPECT_EQ(Friends.count, 1);
  EXPECT_FALSE(FindIniFile(path, 10)) << "a path that does not fit";

  WriteIni(FreePort(), "");
  ASSERT_TRUE(FindIniFile(path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), CurrentFolder() + L"\\Tessaloranth.ini");

  ModuleFileName = GetModuleFileNameW;
  DeleteFileW(besideExecutable.c_str());
  RemoveDirectoryW(ExecutableFolder.c_str());
}

}  // namespace
