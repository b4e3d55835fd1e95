// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#include "config/config.h"

#include <ws2tcpip.h>

#include "config/config_problems.h"
#include "config/friend_entry.h"
#include "config/friend_table.h"
#include "config/hotkey_register.h"
#include "config/port_text.h"

int32_t ConfiguredPort = 0;
SOCKET ReceiveSocket = INVALID_SOCKET;

namespace {

const char kIniFile[] = "./Tessaloranth.ini";  // relative: looked up in the current directory
const DWORD kBufferSize = 10240;

// Both options take a one-byte value of 1; failures are ignored.
void SetSocketOptions(SOCKET s) {
  char on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, 1);
  setsockopt(s, SOL_SOCKET, SO_USELOOPBACK, &on, 1);
}

// The buffer holds the section as consecutive NUL-terminated entries ending with an
// empty one; a section too long for it is cut off by the platform.
void LoadFriends(char* section, DWORD size) {
  // The walk ends inside the buffer whatever the platform left in its last bytes.
  section[size - 2] = '\0';
  section[size - 1] = '\0';
  for (char* entry = section; *entry;) {
    char* next = entry + strlen(entry) + 1;  // before the split writes into the entry
    char* hotkey = nullptr;
    int32_t index = AddFriendEntry(&Friends, entry, &hotkey);
    const char* value = index >= 0 ? entry + strlen(entry) + 1 : nullptr;  // after the "="
    if (value && !IsDottedAddress(value))
      AddConfigProblem(&StartupProblems, kProblemAddress, index, -1, value);
    if (index >= 0 && hotkey) {
      ParseHotkeySpec(&hotkey, true, index);
      SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
      SetSocketOptions(s);
      Friends.items[index].sendSocket = s;
    }
    entry = next;
  }
}

void OpenReceiveSocket() {
  ReceiveSocket = socket(AF_INET, SOCK_DGRAM, 0);
  SetSocketOptions(ReceiveSocket);
  sockaddr_in local;
  ZeroMemory(&local, sizeof local);
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<u_short>(ConfiguredPort & 0xFFFF));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(ReceiveSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
    closesocket(ReceiveSocket);
    ReceiveSocket = INVALID_SOCKET;
  }
}

}  // namespace

void LoadConfiguration() {
  static char buffer[kBufferSize];  // serves all three reads in turn
  StartupProblems.count = 0;
  ForgetRegisteredChords();

  // A port the program cannot bind or send to would leave it deaf with a normal-looking
  // icon: the default is used instead, and the user is told.
  GetPrivateProfileStringA("Global", "Port", "17891", buffer, kBufferSize, kIniFile);
  if (!ReadPortValue(buffer, &ConfiguredPort)) {
    AddConfigProblem(&StartupProblems, kProblemPort, -1, -1, buffer);
    ConfiguredPort = kDefaultPort;
  }

  GetPrivateProfileStringA("Global", "HotkeyPaste", "WIN+INSERT", buffer, kBufferSize, kIniFile);
  char* cursor = buffer;
  ParseHotkeySpec(&cursor, false, -1);

  GetPrivateProfileSectionA("Friends", buffer, kBufferSize, kIniFile);
  LoadFriends(buffer, kBufferSize);

  OpenReceiveSocket();
}
