// Reading Tessaloranth.ini at start-up: port, paste hotkey, friends, hotkeys, sockets.
#include "config/config.h"

#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>

#include "base/ansi_text.h"
#include "base/utf_text.h"
#include "config/accept_from.h"
#include "config/config_problems.h"
#include "config/friend_entry.h"
#include "config/friend_table.h"
#include "config/hotkey_register.h"
#include "config/ini_path.h"
#include "config/ini_text.h"
#include "config/port_text.h"
#include "config/receive_socket.h"

int32_t ConfiguredPort = 0;
SOCKET ReceiveSocket = INVALID_SOCKET;
bool AcceptFriendsOnly = false;
SharedKeyState SharedKeyStatus = kNoSharedKey;
uint8_t SharedKey[kSharedKeySize];
bool EncryptClips = true;
bool ClipKeyReady = false;
uint8_t ClipKey[kAeadKeySize];

namespace {

// Only when FindIniFile's full path does not fit: the profile reader takes a name without
// a full path to be in the Windows directory.
const wchar_t kIniFile[] = L"./Tessaloranth.ini";
const DWORD kBufferSize = 10240;  // characters
// Every UTF-16 unit takes at most 3 bytes of UTF-8 (a surrogate pair takes 4).
const DWORD kUtf8BufferSize = 3 * kBufferSize;
// A larger file is handed to the profile reader as it is.
const DWORD kLargestIniCopied = 4u << 20;

// The whole file, or nullptr (then *size is 0) when it cannot be read.
uint8_t* ReadWholeFile(const wchar_t* path, DWORD* size) {
  *size = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER fileSize;
  uint8_t* bytes = nullptr;
  if (GetFileSizeEx(file, &fileSize) && fileSize.QuadPart <= kLargestIniCopied) {
    DWORD length = static_cast<DWORD>(fileSize.QuadPart);
    bytes = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    DWORD read = 0;
    if (bytes && ReadFile(file, bytes, length, &read, nullptr) && read == length) {
      *size = length;
    } else {
      std::free(bytes);
      bytes = nullptr;
    }
  }
  CloseHandle(file);
  return bytes;
}

// A new temporary file holding the units; false (and no file) when it cannot be written.
bool WriteTemporaryFile(const char16_t* units, size_t count, wchar_t (&path)[MAX_PATH]) {
  wchar_t folder[MAX_PATH + 1];
  DWORD folderLength = GetTempPathW(MAX_PATH + 1, folder);
  if (folderLength == 0 || folderLength > MAX_PATH - 14) return false;
  if (!GetTempFileNameW(folder, L"tss", 0, path)) return false;  // creates the file
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD bytes = static_cast<DWORD>(count * sizeof(char16_t));
  DWORD written = 0;
  bool ok =
      file != INVALID_HANDLE_VALUE && WriteFile(file, units, bytes, &written, nullptr) && written == bytes;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) DeleteFileW(path);
  return ok;
}

// The value as UTF-8 in utf8 (kUtf8BufferSize bytes).
void ReadProfileValue(const wchar_t* key, const wchar_t* fallback, const wchar_t* file, wchar_t* wide,
                      char* utf8) {
  DWORD length = GetPrivateProfileStringW(L"Global", key, fallback, wide, kBufferSize, file);
  if (length >= kBufferSize) length = kBufferSize - 1;
  size_t bytes = Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide), length,
                             reinterpret_cast<uint8_t*>(utf8), kUtf8BufferSize - 1);
  utf8[bytes < kUtf8BufferSize ? bytes : kUtf8BufferSize - 1] = '\0';
}

// The send sockets' options: both take a one-byte value of 1; failures are ignored.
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
  ClipKeyReady =
      derived && PlatformHasAesGcm() && DeriveClipKey(PlatformHmacSha256, SharedKey, kSharedKeySize, ClipKey);
  if (!ClipKeyReady) SecureZeroMemory(ClipKey, sizeof ClipKey);
  if (derived && EncryptClips && !PlatformHasAesGcm())
    AddConfigProblem(&StartupProblems, kProblemNoEncryption, -1, -1, "");
}

void OpenReceiveSocket() {
  ReceiveSocket = socket(AF_INET, SOCK_DGRAM, 0);
  PrepareReceiveSocket(ReceiveSocket);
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

bool MakeUtf16IniCopy(const wchar_t* iniFile, wchar_t (&copy)[MAX_PATH]) {
  DWORD size = 0;
  uint8_t* bytes = ReadWholeFile(iniFile, &size);
  bool copied = false;
  if (bytes && IniNeedsUtf16Copy(bytes, size)) {
    size_t units = DecodeIniText(bytes, size, AnsiToUtf16, nullptr, 0);
    char16_t* text = static_cast<char16_t*>(std::malloc(units * sizeof(char16_t)));
    if (text) {
      DecodeIniText(bytes, size, AnsiToUtf16, text, units);
      copied = WriteTemporaryFile(text, units, copy);
      SecureZeroMemory(text, units * sizeof(char16_t));  // the ini may hold a passphrase
    }
    std::free(text);
  }
  if (bytes) SecureZeroMemory(bytes, size);
  std::free(bytes);
  return copied;
}

// The texts are read in UTF-16 and kept in UTF-8, so that a name in any script is shown
// in full wherever it appears.
void LoadConfiguration() {
  static wchar_t wide[kBufferSize];     // serves all three reads in turn
  static char buffer[kUtf8BufferSize];  // the same in UTF-8

  wchar_t iniPath[MAX_PATH];
  const wchar_t* iniFile = FindIniFile(iniPath, MAX_PATH) ? iniPath : kIniFile;
  wchar_t copy[MAX_PATH];
  bool copied = MakeUtf16IniCopy(iniFile, copy);
  const wchar_t* file = copied ? copy : iniFile;

  StartupProblems.count = 0;
  ForgetRegisteredChords();

  // A port the program cannot bind or send to would leave it deaf with a normal-looking
  // icon: the default is used instead, and the user is told.
  ReadProfileValue(L"Port", L"17891", file, wide, buffer);
  if (!ReadPortValue(buffer, &ConfiguredPort)) {
    AddConfigProblem(&StartupProblems, kProblemPort, -1, -1, buffer);
    ConfiguredPort = kDefaultPort;
  }

  ReadProfileValue(L"HotkeyPaste", L"WIN+INSERT", file, wide, buffer);
  char* cursor = buffer;
  ParseHotkeySpec(&cursor, false, -1);

  ReadProfileValue(L"AcceptFrom", L"All", file, wide, buffer);
  AcceptFriendsOnly = AcceptsFriendsOnly(buffer);
  ReadProfileValue(L"Encrypt", L"Yes", file, wide, buffer);
  EncryptClips = EncryptsClips(buffer);

  GetPrivateProfileSectionW(L"Friends", wide, kBufferSize, file);
  // The walk ends inside the buffer whatever the platform left in its last units.
  wide[kBufferSize - 2] = L'\0';
  wide[kBufferSize - 1] = L'\0';
  size_t bytes = Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide), kBufferSize,
                             reinterpret_cast<uint8_t*>(buffer), kUtf8BufferSize);
  LoadFriends(buffer, static_cast<DWORD>(bytes));

  // The passphrase is taken as UTF-8, so that the same characters give the same key
  // whatever the computer's code page. It is read last, and the temporary copy of the
  // ini, which holds it too, is deleted before the slow derivation; both buffers are
  // wiped once it is used.
  ReadProfileValue(L"SharedKey", L"", file, wide, buffer);
  if (copied) DeleteFileW(copy);
  LoadSharedKey(buffer, static_cast<DWORD>(std::strlen(buffer)));
  SecureZeroMemory(wide, sizeof wide);
  SecureZeroMemory(buffer, sizeof buffer);

  OpenReceiveSocket();
}
