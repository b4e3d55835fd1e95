#include "config/ini_path.h"

#include <cwchar>

DWORD(WINAPI* ModuleFileName)(HMODULE, LPWSTR, DWORD) = GetModuleFileNameW;

namespace {

const wchar_t kIniName[] = L"Tessaloranth.ini";

// Writes folder, a backslash unless it ends with one, and the file's name.
bool Join(wchar_t* path, DWORD capacity, const wchar_t* folder, size_t folderLength) {
  bool separator = folderLength > 0 && folder[folderLength - 1] != L'\\' && folder[folderLength - 1] != L'/';
  size_t needed = folderLength + (separator ? 1 : 0) + wcslen(kIniName) + 1;
  if (needed > capacity) return false;
  wmemmove(path, folder, folderLength);
  size_t at = folderLength;
  if (separator) path[at++] = L'\\';
  wcscpy(path + at, kIniName);
  return true;
}

bool Exists(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool BesideExecutable(wchar_t* path, DWORD capacity) {
  wchar_t module[MAX_PATH];
  DWORD length = ModuleFileName(nullptr, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  while (length > 0 && module[length - 1] != L'\\' && module[length - 1] != L'/') --length;
  return length > 0 && Join(path, capacity, module, length);
}

}  // namespace

bool FindIniFile(wchar_t* path, DWORD capacity) {
  wchar_t current[MAX_PATH];
  DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  bool inCurrent = length > 0 && length < MAX_PATH && Join(path, capacity, current, length);
  if (inCurrent && Exists(path)) return true;
  wchar_t beside[MAX_PATH];
  if (BesideExecutable(beside, MAX_PATH) && Exists(beside)) {
    if (wcslen(beside) + 1 > capacity) return false;
    wcscpy(path, beside);
    return true;
  }
  return inCurrent;
}
