// A hidden stand-in for the program's main window, for the tests of the folders below
// the app: it hands arrivals, refusals and blink ticks to the tray as the program's
// window does.
#pragma once

#include <windows.h>

#include "base/identifiers.h"
#include "tray/notify.h"

// The clipboard owner's messages, answered by the paste in the tests that link it.
inline void (*HostClipboardOwner)(UINT message, WPARAM format) = nullptr;
// The paste's timer, answered by the paste in the tests that link it.
inline void (*HostPasteTimer)() = nullptr;

inline LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS || message == WM_DESTROYCLIPBOARD) &&
      HostClipboardOwner) {
    HostClipboardOwner(message, wParam);
    return 0;
  }
  if (message == WM_ARRIVAL) {
    if (AnnounceArrival()) StartBlinking();
    return 0;
  }
  if (message == WM_TIMER) {
    if (wParam == IDT_PASTE && HostPasteTimer)
      HostPasteTimer();
    else if (wParam == IDT_TIP_REFRESH)
      RefreshTip();
    else
      BlinkTick();
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers the class once and makes a hidden top-level window of it.
inline HWND CreateHostWindow() {
  static ATOM windowClass = 0;
  if (!windowClass) {
    WNDCLASSEXW description;
    ZeroMemory(&description, sizeof description);
    description.cbSize = sizeof description;
    description.lpfnWndProc = HostWindowProc;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = L"TessHostWindow";
    windowClass = RegisterClassExW(&description);
  }
  return CreateWindowExW(0, L"TessHostWindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}
