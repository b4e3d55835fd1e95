// Libraries loaded late come from the system folder, never from beside the program or
// from the current directory: a stand-in library (planted_library.c, built as shcore.dll
// next to this test) and copies of it under other system names are never loaded.
#include "base/system_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tray/display_dpi.h"

namespace {

std::wstring Folder(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Folder(path);
}

std::wstring SystemFolder() {
  wchar_t path[MAX_PATH];
  GetSystemDirectoryW(path, MAX_PATH);
  return path;
}

// The folder of the loaded module of that name, or "" when none is loaded.
std::wstring LoadedFrom(const wchar_t* name) {
  HMODULE module = GetModuleHandleW(name);
  wchar_t path[MAX_PATH];
  if (!module || !GetModuleFileNameW(module, path, MAX_PATH)) return L"";
  return Folder(path);
}

bool PlantedLoaded() {
  wchar_t value[16];
  return GetEnvironmentVariableW(L"TESS_PLANTED_LIBRARY", value, 16) != 0;
}

bool SearchFlagsMissing() {
  return false;
}

// The stand-in under name beside the program and in a current directory of its own,
// removed again at the end.
class Planted : public testing::Test {
 protected:
  void Plant(const wchar_t* name) {
    std::wstring planted = ProgramFolder() + L"\\shcore.dll";
    ASSERT_NE(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES) << "built beside the test";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    currentFolder_ = std::wstring(temp) + L"tess-planted";
    CreateDirectoryW(currentFolder_.c_str(), nullptr);
    for (const std::wstring& folder : {ProgramFolder(), currentFolder_}) {
      std::wstring copy = folder + L"\\" + name;
      if (copy != planted) {
        ASSERT_TRUE(CopyFileW(planted.c_str(), copy.c_str(), FALSE));
        copies_.push_back(copy);
      }
    }
    GetCurrentDirectoryW(MAX_PATH, previousFolder_);
    ASSERT_TRUE(SetCurrentDirectoryW(currentFolder_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryW(previousFolder_);
    SystemHasSearchFlags = SystemHasSearchFlagsAsBuilt;
    // A copy that was loaded stays in use until the process ends; the rest go.
    for (const std::wstring& copy : copies_) DeleteFileW(copy.c_str());
    RemoveDirectoryW(currentFolder_.c_str());
  }
  static bool (*const SystemHasSearchFlagsAsBuilt)();
  std::wstring currentFolder_;
  wchar_t previousFolder_[MAX_PATH] = L"";
  std::vector<std::wstring> copies_;
};
bool (*const Planted::SystemHasSearchFlagsAsBuilt)() = SystemHasSearchFlags;

// Where the system has no LOAD_LIBRARY_SEARCH_* flags (Vista and 7 without the update),
// the DPI functions' shcore.dll is loaded by its full path in the system folder.
TEST_F(Planted, ShcoreForTheDpiFunctionsComesFromTheSystemFolderByItsFullPath) {
  Plant(L"shcore.dll");
  ASSERT_EQ(GetModuleHandleW(L"shcore.dll"), nullptr) << "not loaded before";
  SystemHasSearchFlags = SearchFlagsMissing;
  SystemDpiFunctions();
  EXPECT_FALSE(PlantedLoaded());
  EXPECT_EQ(LoadedFrom(L"shcore.dll"), SystemFolder());
}

// With the flags, LoadLibraryExW searches the system folder alone.
TEST_F(Planted, SystemLibraryWithTheSearchFlagComesFromTheSystemFolder) {
  ASSERT_TRUE(SystemHasSearchFlags()) << "Wine's kernel32 has AddDllDirectory";
  Plant(L"wtsapi32.dll");
  ASSERT_EQ(GetModuleHandleW(L"wtsapi32.dll"), nullptr) << "not loaded before";
  EXPECT_NE(LoadSystemLibrary(L"wtsapi32.dll"), nullptr);
  EXPECT_FALSE(PlantedLoaded());
  EXPECT_EQ(LoadedFrom(L"wtsapi32.dll"), SystemFolder());
}

// At start the process's own search is restricted: a library by its bare name is no
// longer found beside the program or in the current directory.
TEST_F(Planted, RestrictedSearchFindsNothingBesideTheProgram) {
  Plant(L"tess-planted-probe.dll");
  ASSERT_TRUE(RestrictLibrarySearch());
  EXPECT_EQ(LoadLibraryW(L"tess-planted-probe.dll"), nullptr);
  EXPECT_FALSE(PlantedLoaded());
}

}  // namespace
