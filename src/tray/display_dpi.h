// The DPI of the monitor where something is shown, and the system's measures at a DPI.
// The per-monitor functions are looked up at run time: a system without them (before
// Windows 8.1 or 10) gets the system DPI, which is then the only one.
#pragma once

#include <windows.h>

#include <cstdint>

// The functions this module asks for when the system has them; a test may set one to
// nullptr to see what an older system gets.
struct DpiFunctions {
  UINT(WINAPI* getDpiForWindow)(HWND);                                      // Windows 10 1607
  HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*);           // Windows 8.1
  int(WINAPI* getSystemMetricsForDpi)(int, UINT);                           // Windows 10 1607
  BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT);  // Windows 10 1607
};
// Looked up on first use.
DpiFunctions& SystemDpiFunctions();

// The system DPI: LOGPIXELSY of the screen.
uint32_t SystemDpi();
// The effective DPI of the monitor nearest to the point, in a per-monitor aware process.
uint32_t DpiAtPoint(POINT where);
// The DPI a window is shown at.
uint32_t DpiOfWindow(HWND window);
// GetSystemMetrics(index) at the DPI.
int SystemMetricForDpi(int index, uint32_t dpi);
