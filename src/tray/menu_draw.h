// Measuring and painting the owner-drawn entries of the tray menu.
#pragma once

#include <windows.h>

#include <cstdint>

// The system's menu font at MenuDpi, the DPI of the monitor where the menu last opened;
// the entries are measured and drawn at that DPI.
extern HFONT MenuFont;
extern uint32_t MenuDpi;

constexpr int kEntryTextBufferSize = 500;

// The font at the system DPI, at start-up.
void CreateMenuFont();
// Before the menu opens: the font and measures for the DPI of its monitor (the font is
// made again only when the DPI changed).
void UseMenuDpi(uint32_t dpi);
void MeasureMenuItem(HMENU menu, MEASUREITEMSTRUCT* request, int columns);
void DrawMenuItem(HDC dc, HMENU menu, UINT itemId, UINT itemState, const RECT* itemRect);
// The entry's text in UTF-16, looked up by command id and cut to 499 units, never
// inside a surrogate pair; an entry that cannot be read reads as empty, so it is
// measured and painted without text.
void ReadEntryText(HMENU menu, UINT itemId, wchar_t (&text)[kEntryTextBufferSize]);
void FillDrawTextParams(DRAWTEXTPARAMS* params);
