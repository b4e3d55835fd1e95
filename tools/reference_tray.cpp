// reference_tray.exe: the least a tray program does, as a yardstick for the start-up of
// Tessaloranth.exe (scripts/measure side-by-side): a hidden window of class
// TessReferenceTray whose creation adds one tray icon, and a message loop. WM_CLOSE
// removes the icon and ends it.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

namespace {

const UINT kIconId = 1;

void FillIconData(NOTIFYICONDATAW* data, HWND window) {
  ZeroMemory(data, sizeof *data);
  data->cbSize = sizeof *data;
  data->hWnd = window;
  data->uID = kIconId;
}

LRESULT CALLBACK ReferenceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  NOTIFYICONDATAW data;
  switch (message) {
    case WM_CREATE:
      FillIconData(&data, window);
      data.uFlags = NIF_ICON | NIF_TIP;
      data.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
      lstrcpynW(data.szTip, L"Reference", ARRAYSIZE(data.szTip));
      Shell_NotifyIconW(NIM_ADD, &data);
      return 0;
    case WM_DESTROY:
      FillIconData(&data, window);
      Shell_NotifyIconW(NIM_DELETE, &data);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ReferenceWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"TessReferenceTray";
  if (!RegisterClassExW(&windowClass)) return 1;
  if (!CreateWindowExW(0, L"TessReferenceTray", L"Reference", 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                       nullptr))
    return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
