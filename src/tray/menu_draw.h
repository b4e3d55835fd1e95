// Measuring and painting the owner-drawn entries of the tray menu.
#pragma once

#include <windows.h>

extern HFONT MenuFont;

void CreateMenuFont();
void MeasureMenuItem(HMENU menu, MEASUREITEMSTRUCT* request, int columns);
void DrawMenuItem(HDC dc, HMENU menu, UINT itemId, UINT itemState, const RECT* itemRect);
