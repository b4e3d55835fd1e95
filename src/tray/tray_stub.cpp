// Placeholder until notification, the tray menu, owner-draw and the About box land.
#include "app/tray_icon.h"
#include "tray/about.h"
#include "tray/menu_draw.h"
#include "tray/notify.h"
#include "tray/tray_menu.h"

int BlinkFlag = 0;
wchar_t NotificationText[300] = L"";
HMENU CurrentTrayMenu = nullptr;
HFONT MenuFont = nullptr;
char AboutText[4096];

void NotifyArrival(const uint8_t*, int32_t) {}
void AnnounceArrival() {}
void UpdateTrayIcon() {}
void ShowTrayMenu(HWND) {}
void AddMenuEntry(HMENU, const char*, const char*, int) {}
void CreateMenuFont() {}
void MeasureMenuItem(HMENU, MEASUREITEMSTRUCT*, int) {}
void DrawMenuItem(HDC, HMENU, UINT, UINT, const RECT*) {}
INT_PTR CALLBACK AboutDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
uint64_t GetFileVersion64(const char*) { return 0; }
