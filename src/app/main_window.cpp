#include "app/main_window.h"

#include "app/hotkeys.h"
#include "app/transfer_notices.h"
#include "base/command_ids.h"
#include "base/identifiers.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "transfer/foreground_integrity.h"
#include "transfer/paste.h"
#include "transfer/receipts.h"
#include "transfer/receiver.h"
#include "transfer/send.h"
#include "tray/about.h"
#include "tray/menu_draw.h"
#include "tray/notice_text.h"
#include "tray/notify.h"
#include "tray/tray_menu.h"

namespace {

// Sent to every top-level window when the shell (re)starts: every tray icon is gone then.
UINT TaskbarCreatedMessage = 0;

bool IsTrayMenuEntry(UINT itemId) {
  return ClassifyMenuId(itemId, Friends.count).kind != kCommandNone;
}

// What pastes carried out during the tray's redraw after an earlier one left to show.
bool ShowingPasteReport = false;
PasteReport PasteReportLeft = {0, 0, 0, false, kPasteNotStopped};

// Pastes, and shows the report once a program that sent the command has its answer: the
// redraw is a call into the shell, and the clip is on the clipboard already. A paste sent
// while that call waits (the window answers sent messages meanwhile) adds its report to
// the one shown next, rather than calling the shell from inside the call.
void PasteAndReport(bool synthesiseKeys) {
  PasteReport report = PasteFromNetwork(synthesiseKeys);
  ReplyMessage(0);
  if (ShowingPasteReport) {
    PasteReportLeft.carriedOut += report.carriedOut;
    PasteReportLeft.pasted += report.pasted;
    PasteReportLeft.takenBack += report.takenBack;
    PasteReportLeft.refused = PasteReportLeft.refused || report.refused;
    if (report.stop != kPasteNotStopped || report.carriedOut != 0) PasteReportLeft.stop = report.stop;
    return;
  }
  ShowingPasteReport = true;
  for (;;) {
    ShowPasteReport(report);
    if (PasteReportLeft.carriedOut == 0 && PasteReportLeft.takenBack == 0 && !PasteReportLeft.refused) break;
    report = PasteReportLeft;
    PasteReportLeft = PasteReport{0, 0, 0, false, kPasteNotStopped};
  }
  ShowingPasteReport = false;
}

// Sends to a friend or pastes; any other command does nothing.
void Carry(Command command, bool synthesiseKeys) {
  if (command.kind == kCommandFriend)
    ShowSendReport(command.index, SendClipboardToFriend(command.index, synthesiseKeys));
  else if (command.kind == kCommandPaste)
    PasteAndReport(synthesiseKeys);
}

// The session ends (log off, shut down): once WM_ENDSESSION is answered the process may
// be ended at any moment, so the program ends here. The window's destruction renders a
// clip still offered for good (WM_RENDERALLFORMATS), removes the icon and frees the
// friends' hotkeys; the paste hotkey and the port are freed as well. Clips still queued
// are gone with the process.
void EndForSession(HWND hwnd) {
  UnregisterHotKey(hwnd, ID_HOTKEY_PASTE);
  DestroyWindow(hwnd);
  StopReceiverThread();
}

// A hotkey types a chord into the foreground window. Into a window of a process above
// ours (one that runs as administrator) the keys are dropped without a word, so nothing
// is copied or taken off the queue there; a balloon says why. For the paste hotkey it
// says so even over an unread arrival: that arrival is what the user asked for, and it
// stays queued and blinking.
void CarryHotkey(Command command) {
  if (command.kind == kCommandNone) return;
  if (!ForegroundTakesOurKeys()) {
    ShowNotice(AdministratorWindowText(),
               command.kind == kCommandPaste ? kNoticeOverArrival : kNoticeAfterArrival);
    return;
  }
  Carry(command, true);
}

// ChangeWindowMessageFilterEx's MSGFLT_ALLOW; the headers declare it from Windows 7 on,
// and the program is built for Vista.
const DWORD kMessageFilterAllow = 1;

}  // namespace

MessageFilterCall AllowMessageFromShell(HWND window, UINT message) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32 || message == 0) return kFilterNone;
  auto perWindow = reinterpret_cast<BOOL(WINAPI*)(HWND, UINT, DWORD, void*)>(
      reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
  if (perWindow)
    return perWindow(window, message, kMessageFilterAllow, nullptr) ? kFilterWindow : kFilterNone;
  auto perProcess = reinterpret_cast<BOOL(WINAPI*)(UINT, DWORD)>(
      reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
  if (perProcess) return perProcess(message, MSGFLT_ADD) ? kFilterProcess : kFilterNone;
  return kFilterNone;
}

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
      // At logon the shell may not be up yet: the window is made all the same, so that
      // hotkeys and clips work, and the icon comes as soon as the shell takes it.
      if (AddTrayIconOrRetry(hwnd)) ShowWhatWaitedForTheIcon();
      return 0;
    case WM_DESTROY:
      EndMenu();  // a tray menu still open would outlive its owner and keep the thread
      RemoveTrayIcon(hwnd);
      UnregisterHotkeys(hwnd);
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
      if (wParam == IDT_TRAY_RETRY) {
        if (RetryTrayIcon(hwnd)) ShowWhatWaitedForTheIcon();
      } else if (wParam == IDT_PASTE) {
        ShowPasteReport(ContinuePastes());
      } else if (wParam == IDT_TIP_REFRESH) {
        RefreshTip();
      } else if (wParam == IDT_RECEIPT) {
        ContinueReceiptWaits();
      } else {
        BlinkTick();
      }
      break;
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing to save and nothing to ask: the session may end
    case WM_ENDSESSION:
      if (wParam) EndForSession(hwnd);
      return 0;
    case WM_HOTKEY:
      CarryHotkey(ClassifyHotkeyId(wParam, Friends.count));
      break;
    case WM_TRAYNOTIFY:
      if (TrayEventOpensMenu(TrayIconVersion(), lParam))
        ShowTrayMenu(hwnd, TrayMenuPoint(TrayIconVersion(), wParam));
      return 0;
    case WM_ARRIVAL:
      // No blinking for a clip that a paste took before this announcement ran.
      if (AnnounceArrival()) StartBlinking();
      return 0;
    case WM_RECEIPT:
      TakeReceiptMessage();
      return 0;
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
      AnswerClipboardOwnerMessage(message, wParam);
      return 0;
    default:
      if (message == TaskbarCreatedMessage && message != 0) {
        if (AddTrayIconOrRetry(hwnd)) ShowWhatWaitedForTheIcon();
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

  // WS_POPUP together with WS_CHILD makes a top-level window; it is never shown.
  MainWindow = CreateWindowExW(0, L"Tessaloranth", L"Tessaloranth", 0xCF000000, CW_USEDEFAULT, 0,
                               CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
  if (!MainWindow) return false;
  AllowMessageFromShell(MainWindow, TaskbarCreatedMessage);
  return true;
}
