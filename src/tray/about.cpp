#include "tray/about.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>

#include "base/system_library.h"
#include "resource.h"
#include "tray/about_text.h"
#include "tray/display_dpi.h"
#include "tray/menu_layout.h"
#include "tray/tray_icon.h"

char AboutText[4096];
HWND OpenAboutBox = nullptr;
ShellExecuteFunction AboutShellExecute = ShellExecuteW;

static_assert(sizeof AboutText == kAboutTextCapacity, "one capacity for the text and its composer");

namespace {

constexpr DWORD kLocalVersionBufferSize = 5120;

// The common controls and the version library serve the About box alone, so they are
// loaded when it first opens rather than at start, where they would hold up the tray
// icon. Both stay loaded for the rest of the process; main thread only.
using InitCommonControlsExFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using GetFileVersionInfoSizeFunction = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetFileVersionInfoFunction = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueFunction = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

using CoInitializeExFunction = HRESULT(WINAPI*)(LPVOID, DWORD);
using CoUninitializeFunction = void(WINAPI*)();

bool LinkClassRegistered = false;
bool ComTried = false;
CoUninitializeFunction UninitializeCom = nullptr;  // set while COM is started
bool VersionLibraryTried = false;
GetFileVersionInfoSizeFunction VersionInfoSize = nullptr;
GetFileVersionInfoFunction VersionInfo = nullptr;
VerQueryValueFunction QueryVersionValue = nullptr;

template <typename Function>
bool Resolve(HMODULE library, const char* name, Function* function) {
  FARPROC address = library ? GetProcAddress(library, name) : nullptr;
  *function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
  return address != nullptr;
}

bool LoadVersionLibrary() {
  if (VersionLibraryTried) return QueryVersionValue != nullptr;
  VersionLibraryTried = true;
  HMODULE library = LoadSystemLibrary(L"version.dll");
  if (!Resolve(library, "GetFileVersionInfoSizeA", &VersionInfoSize) ||
      !Resolve(library, "GetFileVersionInfoA", &VersionInfo) ||
      !Resolve(library, "VerQueryValueA", &QueryVersionValue)) {
    QueryVersionValue = nullptr;
    return false;
  }
  return true;
}

uint64_t ReadFixedFileVersion(void* block) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!QueryVersionValue(block, "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof *fixed)
    return 0;
  return (static_cast<uint64_t>(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
}

void InitAboutDialog(HWND dialog) {
  HWND text = GetDlgItem(dialog, IDC_ABOUT_TEXT);
  char path[MAX_PATH];
  path[0] = 0;
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  path[MAX_PATH - 1] = 0;
  ComposeAboutText(AboutText, sizeof AboutText, GetFileVersion64(path), __DATE__);
  SetWindowTextA(text, AboutText);
  // In dialog units, like the template's, so that it scales with the dialog's font and DPI.
  RECT place = {40, 7, 120, 38};
  MapDialogRect(dialog, &place);
  SetWindowPos(text, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  // Left-aligned, so that the three lines start at one edge.
  SetWindowLongA(text, GWL_STYLE, GetWindowLongA(text, GWL_STYLE) & ~SS_CENTER);
  HICON icon = ProgramIconImage(ScaleForDpi(32, DpiOfWindow(dialog)));
  SendMessageW(GetDlgItem(dialog, IDC_ABOUT_ICON), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// The box's link goes through the shell, whose extensions are COM objects that may need a
// single-threaded apartment: COM is started for the main thread, which shows the box,
// the first time the box opens. Without it the rest works all the same.
void StartComForTheShell() {
  if (ComTried) return;
  ComTried = true;
  HMODULE library = LoadSystemLibrary(L"ole32.dll");
  CoInitializeExFunction initialise = nullptr;
  CoUninitializeFunction uninitialise = nullptr;
  if (!Resolve(library, "CoInitializeEx", &initialise) || !Resolve(library, "CoUninitialize", &uninitialise))
    return;
  if (SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    UninitializeCom = uninitialise;
}

}  // namespace

void EndAboutBoxSupport() {
  if (UninitializeCom) UninitializeCom();
  UninitializeCom = nullptr;
  ComTried = false;
}

bool LoadAboutBoxControls() {
  if (LinkClassRegistered) return true;
  // The manifest's dependency redirects it to the common controls 6, the version that
  // has the link class.
  InitCommonControlsExFunction initialise = nullptr;
  if (!Resolve(LoadRedirectedSystemLibrary(L"comctl32.dll"), "InitCommonControlsEx", &initialise))
    return false;
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LINK_CLASS;
  LinkClassRegistered = initialise(&controls) != FALSE;
  return LinkClassRegistered;
}

uint64_t GetFileVersion64(const char* fileName) {
  if (!LoadVersionLibrary()) return 0;
  DWORD ignored = 0;
  DWORD size = VersionInfoSize(fileName, &ignored);
  if (size == 0) return 0;
  alignas(8) char local[kLocalVersionBufferSize];
  // The heap block, when the version information needs one, is released below.
  void* block = size <= sizeof local ? local : malloc(size);
  if (!block) return 0;
  uint64_t version = VersionInfo(fileName, 0, size, block) ? ReadFixedFileVersion(block) : 0;
  if (block != local) free(block);
  return version;
}

INT_PTR ShowAboutBox(HWND owner) {
  if (OpenAboutBox) {
    SetForegroundWindow(OpenAboutBox);
    return 0;
  }
  if (!LoadAboutBoxControls()) return -1;
  StartComForTheShell();
  INT_PTR result =
      DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutDialogProc, 0);
  OpenAboutBox = nullptr;
  return result;
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OpenAboutBox = dialog;
      InitAboutDialog(dialog);
      return TRUE;  // the dialog manager sets the initial focus
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(dialog, static_cast<INT_PTR>(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      // Only the link sends these codes; its result is of no interest, the box stays open.
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == NM_CLICK || header->code == NM_RETURN) {
        auto* link = reinterpret_cast<NMLINK*>(lParam);
        AboutShellExecute(nullptr, L"open", link->item.szUrl, nullptr, nullptr, SW_SHOW);
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}
