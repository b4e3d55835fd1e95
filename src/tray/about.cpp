#include "tray/about.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>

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

uint64_t ReadFixedFileVersion(void* block) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block, "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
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

}  // namespace

uint64_t GetFileVersion64(const char* fileName) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(fileName, &ignored);
  if (size == 0) return 0;
  alignas(8) char local[kLocalVersionBufferSize];
  // The heap block, when the version information needs one, is released below.
  void* block = size <= sizeof local ? local : malloc(size);
  if (!block) return 0;
  uint64_t version = GetFileVersionInfoA(fileName, 0, size, block) ? ReadFixedFileVersion(block) : 0;
  if (block != local) free(block);
  return version;
}

void ShowAboutBox(HWND owner) {
  if (OpenAboutBox) {
    SetForegroundWindow(OpenAboutBox);
    return;
  }
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutDialogProc, 0);
  OpenAboutBox = nullptr;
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
