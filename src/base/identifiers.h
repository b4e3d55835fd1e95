// Identifiers of messages, the tray icon, timers, hotkeys and menu commands.
#pragma once

#include "resource.h"

#define WM_TRAYNOTIFY 0x8001  // WM_APP + 1: tray icon callback
#define WM_ARRIVAL 0x8002     // WM_APP + 2: a clip was queued; the main thread announces it
#define WM_REFUSED 0x8003     // WM_APP + 3: datagrams were refused; the main thread shows the count
#define ID_TRAY_ICON 0xC2ED8136u
#define IDT_BLINK 14541
#define ID_HOTKEY_PASTE 0x5030
#define ID_HOTKEY_FRIEND_BASE 0x4330
#define IDM_FRIEND_BASE 1424
