// Placeholder until the tray menu, its owner-drawn entries and the About box land.
#include "tray/about.h"
#include "tray/menu_draw.h"
#include "tray/tray_menu.h"

HMENU CurrentTrayMenu = nullptr;
HFONT MenuFont = nullptr;
char AboutText[4096];

void ShowTrayMenu(HWND) {}
void AddMenuEntry(HMENU, const char*, const char*, int) {}
void CreateMenuFont() {}
void MeasureMenuItem(HMENU, MEASUREITEMSTRUCT*, int) {}
void DrawMenuItem(HDC, HMENU, UINT, UINT, const RECT*) {}
INT_PTR CALLBACK AboutDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
uint64_t GetFileVersion64(const char*) { return 0; }
