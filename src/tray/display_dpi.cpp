#include "tray/display_dpi.h"

#include "base/system_library.h"
#include "tray/menu_layout.h"

namespace {

bool Resolved = false;
DpiFunctions Functions = {nullptr, nullptr, nullptr, nullptr};

template <typename Function>
void Resolve(Function* function, const wchar_t* module, const char* name) {
  HMODULE library = GetModuleHandleW(module);
  if (!library) library = LoadSystemLibrary(module);  // shcore.dll is not loaded by itself
  FARPROC found = library ? GetProcAddress(library, name) : nullptr;
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

}  // namespace

DpiFunctions& SystemDpiFunctions() {
  if (!Resolved) {
    Resolved = true;
    Resolve(&Functions.getDpiForWindow, L"user32.dll", "GetDpiForWindow");
    Resolve(&Functions.getDpiForMonitor, L"shcore.dll", "GetDpiForMonitor");
    Resolve(&Functions.getSystemMetricsForDpi, L"user32.dll", "GetSystemMetricsForDpi");
    Resolve(&Functions.systemParametersInfoForDpi, L"user32.dll", "SystemParametersInfoForDpi");
  }
  return Functions;
}

uint32_t SystemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<uint32_t>(dpi) : kBaseDpi;
}

uint32_t DpiAtPoint(POINT where) {
  DpiFunctions& functions = SystemDpiFunctions();
  UINT dpiX = 0;
  UINT dpiY = 0;
  const int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: the scale the user chose for the monitor
  if (functions.getDpiForMonitor &&
      SUCCEEDED(functions.getDpiForMonitor(MonitorFromPoint(where, MONITOR_DEFAULTTONEAREST), kEffectiveDpi,
                                           &dpiX, &dpiY)) &&
      dpiY > 0)
    return dpiY;
  return SystemDpi();
}

uint32_t DpiOfWindow(HWND window) {
  DpiFunctions& functions = SystemDpiFunctions();
  UINT dpi = functions.getDpiForWindow ? functions.getDpiForWindow(window) : 0;
  return dpi > 0 ? dpi : SystemDpi();
}

int SystemMetricForDpi(int index, uint32_t dpi) {
  DpiFunctions& functions = SystemDpiFunctions();
  if (functions.getSystemMetricsForDpi) return functions.getSystemMetricsForDpi(index, dpi);
  return ScaleBetweenDpi(GetSystemMetrics(index), SystemDpi(), dpi);
}
