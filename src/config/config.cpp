// Reading Tessaloranth.ini at start-up: the file's bytes, handed to the portable reader.
#include "config/config.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "base/ansi_text.h"
#include "base/system_message.h"
#include "config/ini_path.h"

int32_t ConfiguredPort = 0;
bool AcceptFriendsOnly = false;
bool EncryptClips = true;
HotkeySpec PasteHotkey = {0, 0};
SharedKeyState SharedKeyStatus = kNoSharedKey;
uint8_t SharedKey[kSharedKeySize];
bool ClipKeyReady = false;
uint8_t ClipKey[kAeadKeySize];

namespace {

// Only when FindIniFile's full path does not fit.
const wchar_t kIniFile[] = L"./Tessaloranth.ini";
// No ini is larger; a larger file is not read at all.
const LONGLONG kLargestIni = 4 << 20;

// The whole file into *bytes (std::malloc; *size bytes); otherwise the system's error:
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when there is no file.
DWORD ReadWholeFile(const wchar_t* path, uint8_t** bytes, DWORD* size) {
  *bytes = nullptr;
  *size = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  LARGE_INTEGER fileSize;
  DWORD error = ERROR_SUCCESS;
  if (!GetFileSizeEx(file, &fileSize)) {
    error = GetLastError();
  } else if (fileSize.QuadPart > kLargestIni) {
    error = ERROR_FILE_TOO_LARGE;
  } else {
    DWORD length = static_cast<DWORD>(fileSize.QuadPart);
    *bytes = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    DWORD read = 0;
    if (!*bytes)
      error = ERROR_NOT_ENOUGH_MEMORY;
    else if (!ReadFile(file, *bytes, length, &read, nullptr))
      error = GetLastError();
    else if (read != length)
      error = ERROR_HANDLE_EOF;  // the file changed while it was read
    if (error == ERROR_SUCCESS) *size = length;
  }
  CloseHandle(file);
  if (error != ERROR_SUCCESS && *bytes) {
    SecureZeroMemory(*bytes, static_cast<SIZE_T>(fileSize.QuadPart));
    std::free(*bytes);
    *bytes = nullptr;
  }
  return error;
}

void ReadConfiguration(const wchar_t* path, Configuration* configuration) {
  uint8_t* bytes = nullptr;
  DWORD size = 0;
  DWORD error = ReadWholeFile(path, &bytes, &size);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    DefaultConfiguration(configuration);
  } else if (error != ERROR_SUCCESS) {
    char message[kProblemTextCapacity];
    SystemMessageUtf8(error, message, sizeof message);
    UnreadableConfiguration(error, message, configuration);
  } else {
    ParseConfiguration(bytes, size, AnsiToUtf16, configuration);
    SecureZeroMemory(bytes, size);  // the ini may hold a passphrase
  }
  std::free(bytes);
}

// The key of a passphrase that is there and not too long; the platform's algorithms
// are opened for it.
SharedKeyState DeriveKey(const Configuration& configuration) {
  switch (configuration.sharedKey) {
    case kKeyAbsent:
    case kKeyBlank:
      return kNoSharedKey;
    case kKeyTooLong:
    case kKeyUnreadable:
      return kSharedKeyFailed;
    case kKeyGiven:
      break;
  }
  bool derived =
      StartPlatformCrypto() && DeriveSharedKey(reinterpret_cast<const uint8_t*>(configuration.passphrase),
                                               configuration.passphraseSize, SharedKey);
  return derived ? kSharedKeyReady : kSharedKeyFailed;
}

}  // namespace

void ApplyConfiguration(Configuration* configuration) {
  ConfiguredPort = configuration->port;
  AcceptFriendsOnly = configuration->acceptFriendsOnly;
  EncryptClips = configuration->encrypt;
  // The hotkeys' owner empties the text when the chord cannot be registered.
  PasteHotkey = configuration->pasteHotkey;
  std::memcpy(PasteHotkeyText, configuration->pasteHotkeyText, sizeof PasteHotkeyText);
  ReleaseFriendTable();
  Friends = configuration->friends;  // the program's table owns the records from here on
  configuration->friends = FriendTable{0, 0, nullptr};
  StartupProblems = configuration->problems;
  SharedKeyStatus = DeriveKey(*configuration);
  if (SharedKeyStatus != kSharedKeyReady) SecureZeroMemory(SharedKey, sizeof SharedKey);
  bool keyed = SharedKeyStatus == kSharedKeyReady;
  ClipKeyReady =
      keyed && PlatformHasAesGcm() && DeriveClipKey(PlatformHmacSha256, SharedKey, kSharedKeySize, ClipKey);
  if (!ClipKeyReady) SecureZeroMemory(ClipKey, sizeof ClipKey);
  if (keyed && EncryptClips && !PlatformHasAesGcm())
    AddConfigProblem(&StartupProblems, kProblemNoEncryption, -1, -1, "");
  ForgetPassphrase(configuration);
}

void LoadConfiguration() {
  wchar_t iniPath[MAX_PATH];
  const wchar_t* iniFile = FindIniFile(iniPath, MAX_PATH) ? iniPath : kIniFile;
  Configuration configuration;
  ReadConfiguration(iniFile, &configuration);
  ApplyConfiguration(&configuration);
}
