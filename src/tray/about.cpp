#include "tray/about.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>

#include "base/system_library.h"
#include "resource.h"
#include "tray/about_layout.h"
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
// Where the box opens: on the monitor of this point (the tray menu's), else the cursor's.
bool AnchorSet = false;
POINT Anchor = {0, 0};
// Posted to the box after a DPI change, once the system has scaled it, to place the text
// and the icon again for the new DPI.
const UINT kPlaceAgain = WM_APP + 1;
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

// The text control in pixels at the box's DPI, and the icon at 32 pixels scaled alike.
void PlaceTextAndIcon(HWND dialog) {
  uint32_t dpi = DpiOfWindow(dialog);
  MenuRect place = AboutTextRect(dpi);
  SetWindowPos(GetDlgItem(dialog, IDC_ABOUT_TEXT), nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  HICON icon = ProgramIconImage(ScaleForDpi(32, dpi));
  SendMessageW(GetDlgItem(dialog, IDC_ABOUT_ICON), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// Centres the box in the work area of the anchor's monitor. Moving it onto a monitor of
// another DPI makes the system scale it (WM_DPICHANGED), so it is centred again at the
// size it then has.
void CentreOnAnchorMonitor(HWND dialog) {
  POINT where = Anchor;
  if (!AnchorSet && !GetCursorPos(&where)) return;
  MONITORINFO monitor;
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromPoint(where, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  MenuRect area = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
  for (int attempt = 0; attempt < 2; ++attempt) {
    RECT box;
    GetWindowRect(dialog, &box);
    MenuRect place = CentredIn(area, box.right - box.left, box.bottom - box.top);
    if (place.left == box.left && place.top == box.top) return;
    SetWindowPos(dialog, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void InitAboutDialog(HWND dialog) {
  HWND text = GetDlgItem(dialog, IDC_ABOUT_TEXT);
  char path[MAX_PATH];
  path[0] = 0;
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  path[MAX_PATH - 1] = 0;
  ComposeAboutText(AboutText, sizeof AboutText, GetFileVersion64(path), __DATE__);
  SetWindowTextA(text, AboutText);
  // Left-aligned, so that the three lines start at one edge.
  SetWindowLongA(text, GWL_STYLE, GetWindowLongA(text, GWL_STYLE) & ~SS_CENTER);
  CentreOnAnchorMonitor(dialog);
  PlaceTextAndIcon(dialog);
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

void PlaceAboutBoxNear(POINT where) {
  Anchor = where;
  AnchorSet = true;
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kDpiChangedMessage:
      // The system scales the box and the controls of its template; the text and the icon,
      // placed in pixels, follow once it has.
      PostMessageW(dialog, kPlaceAgain, 0, 0);
      return FALSE;
    case kPlaceAgain:
      PlaceTextAndIcon(dialog);
      return TRUE;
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
