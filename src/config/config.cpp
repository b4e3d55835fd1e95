// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#include "config/config.h"

#include <ws2tcpip.h>

#include "config/accept_from.h"
#include "config/friend_entry.h"
#include "config/friend_table.h"
#include "config/hotkey_register.h"
#include "config/port_text.h"

int32_t ConfiguredPort = 0;
SOCKET ReceiveSocket = INVALID_SOCKET;
bool AcceptFriendsOnly = false;
SharedKeyState SharedKeyStatus = kNoSharedKey;
uint8_t SharedKey[kSharedKeySize];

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
    if (index >= 0 && hotkey) {
      ParseHotkeySpec(&hotkey, true, index);
      SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
      SetSocketOptions(s);
      Friends.items[index].sendSocket = s;
    }
    entry = next;
  }
}

// The passphrase is used once, here; the caller wipes it.
void LoadSharedKey(const char* passphrase, DWORD length) {
  if (length == 0) {
    SharedKeyStatus = kNoSharedKey;
    return;
  }
  bool derived = StartPlatformCrypto() &&
                 DeriveSharedKey(reinterpret_cast<const uint8_t*>(passphrase), length, SharedKey);
  SharedKeyStatus = derived ? kSharedKeyReady : kSharedKeyFailed;
  if (!derived) SecureZeroMemory(SharedKey, sizeof SharedKey);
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
  static char buffer[kBufferSize];  // serves every read in turn

  GetPrivateProfileStringA("Global", "Port", "17891", buffer, kBufferSize, kIniFile);
  ConfiguredPort = ParsePortText(buffer);

  GetPrivateProfileStringA("Global", "HotkeyPaste", "WIN+INSERT", buffer, kBufferSize, kIniFile);
  char* cursor = buffer;
  ParseHotkeySpec(&cursor, false, -1);

  GetPrivateProfileStringA("Global", "AcceptFrom", "All", buffer, kBufferSize, kIniFile);
  AcceptFriendsOnly = AcceptsFriendsOnly(buffer);

  DWORD length = GetPrivateProfileStringA("Global", "SharedKey", "", buffer, kBufferSize, kIniFile);
  LoadSharedKey(buffer, length);
  SecureZeroMemory(buffer, kBufferSize);

  GetPrivateProfileSectionA("Friends", buffer, kBufferSize, kIniFile);
  LoadFriends(buffer, kBufferSize);

  OpenReceiveSocket();
}
