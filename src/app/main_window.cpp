#include "app/main_window.h"

#include <commctrl.h>

#include "base/command_ids.h"
#include "base/identifiers.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "transfer/paste.h"
#include "transfer/send.h"
#include "tray/about.h"
#include "tray/menu_draw.h"
#include "tray/notify.h"
#include "tray/tray_menu.h"

namespace {

// Sent to every top-level window when the shell (re)starts: every tray icon is gone then.
UINT TaskbarCreatedMessage = 0;

bool IsTrayMenuEntry(UINT itemId) {
  return ClassifyMenuId(itemId, Friends.count).kind != kCommandNone;
}

// Sends to a friend or pastes; any other command does nothing.
void Carry(Command command, bool synthesiseKeys) {
  if (command.kind == kCommandFriend)
    SendClipboardToFriend(command.index, synthesiseKeys);
  else if (command.kind == kCommandPaste)
    PasteFromNetwork(synthesiseKeys);
}

}  // namespace

int HandleCommand(HWND hwnd, WORD id) {
  if (id == IDM_ABOUT) {
    ShowAboutBox(hwnd);
    return 1;
  }
  if (id == IDM_EXIT) {
    DestroyWindow(hwnd);
    return 1;
  }
  Carry(ClassifyMenuId(id, Friends.count), false);
  return 0;
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return AddTrayIcon(hwnd);
    case WM_DESTROY:
      RemoveTrayIcon(hwnd);
      PostQuitMessage(0);
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (item->CtlType != ODT_MENU) break;
      DrawMenuItem(item->hDC, reinterpret_cast<HMENU>(item->hwndItem), item->itemID, item->itemState,
                   &item->rcItem);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* request = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (request->CtlType == ODT_MENU && IsTrayMenuEntry(request->itemID))
        MeasureMenuItem(CurrentTrayMenu, request, 2);
      break;
    }
    case WM_COMMAND:
      if (HandleCommand(hwnd, LOWORD(wParam))) return 0;
      break;
    case kDpiChangedMessage:
      return FollowDpiChange(hwnd, reinterpret_cast<const RECT*>(lParam));
    case WM_TIMER:
      BlinkTick();
      break;
    case WM_HOTKEY:
      Carry(ClassifyHotkeyId(wParam, Friends.count), true);
      break;
    case WM_TRAYNOTIFY:
      if (LOWORD(lParam) == WM_RBUTTONUP) ShowTrayMenu(hwnd);
      return 0;
    case WM_ARRIVAL:
      SetClipsWaiting(CountPendingClips());
      AnnounceArrival();
      return 0;
    case WM_REFUSED:
      ShowRefusals();
      return 0;
    default:
      if (message == TaskbarCreatedMessage && message != 0) {
        AddTrayIcon(hwnd);
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CreateMainWindow(HINSTANCE instance) {
  TaskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");

  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_TRAYMENU);
  windowClass.lpszClassName = L"Tessaloranth";
  // The class outlives a destroyed window; a second window reuses it.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LINK_CLASS;
  if (!InitCommonControlsEx(&controls)) return false;

  // WS_POPUP together with WS_CHILD makes a top-level window; it is never shown.
  MainWindow = CreateWindowExW(0, L"Tessaloranth", L"Tessaloranth", 0xCF000000, CW_USEDEFAULT, 0,
                               CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
  return MainWindow != nullptr;
}
