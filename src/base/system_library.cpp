#include "base/system_library.h"

namespace {

FARPROC Kernel32Function(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

// The LOAD_LIBRARY_SEARCH_* flags come with the functions of the same update; before it
// LoadLibraryExW refuses them as an invalid parameter.
bool KernelHasSearchFlags() {
  return Kernel32Function("AddDllDirectory") != nullptr;
}

HMODULE LoadFromSystemFolder(const wchar_t* name) {
  if (SystemHasSearchFlags()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  wchar_t path[MAX_PATH];
  UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH) return nullptr;
  path[length] = L'\\';
  lstrcpyW(path + length + 1, name);
  return LoadLibraryW(path);
}

}  // namespace

bool (*SystemHasSearchFlags)() = KernelHasSearchFlags;

bool RestrictLibrarySearch() {
  auto setDefault = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
      reinterpret_cast<void (*)()>(Kernel32Function("SetDefaultDllDirectories")));
  return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  return LoadFromSystemFolder(name);
}

HMODULE LoadRedirectedSystemLibrary(const wchar_t* name) {
  if (SystemHasSearchFlags()) return LoadFromSystemFolder(name);
  return LoadLibraryW(name);
}
