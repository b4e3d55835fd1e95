// Measuring and painting the owner-drawn entries of the tray menu.
#pragma once

#include <windows.h>

// Made once at start-up from the system's menu font; never deleted.
extern HFONT MenuFont;

constexpr int kEntryTextBufferSize = 500;

void CreateMenuFont();
void MeasureMenuItem(HMENU menu, MEASUREITEMSTRUCT* request, int columns);
void DrawMenuItem(HDC dc, HMENU menu, UINT itemId, UINT itemState, const RECT* itemRect);
// The entry's text in UTF-16, looked up by command id and cut to 499 units, never
// inside a surrogate pair; an entry that cannot be read reads as empty, so it is
// measured and painted without text.
void ReadEntryText(HMENU menu, UINT itemId, wchar_t (&text)[kEntryTextBufferSize]);
void FillDrawTextParams(DRAWTEXTPARAMS* params);
