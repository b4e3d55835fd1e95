#include "win32_test_util.h"

HWND CreateTestWindow(const wchar_t* className, WNDPROC procedure, HMENU menu) {
  WNDCLASSW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);  // fails harmlessly when the class is already there
  return CreateWindowExW(0, className, className, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                         menu, GetModuleHandleW(nullptr), nullptr);
}
