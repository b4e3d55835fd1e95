// Identifiers of messages, the tray icon, timers, hotkeys and menu commands.
#pragma once

#include "resource.h"

#define WM_TRAYNOTIFY 0x8001  // WM_APP + 1: tray icon callback
#define WM_ARRIVAL 0x8002     // WM_APP + 2: the hand-over changed; the main thread shows it
#define WM_RECEIPT 0x8004     // WM_APP + 4: the send socket has a datagram to read (a receipt)
#define ID_TRAY_ICON 0xC2ED8136u
#define IDT_BLINK 14541
#define IDT_PASTE 14542        // a paste that waited for the previous one to be read
#define IDT_TRAY_RETRY 14543   // adds the tray icon again until the shell takes it
#define IDT_TIP_REFRESH 14544  // shows counts that changed too soon after the last tip
#define IDT_RECEIPT 14545      // the next resend of a clip, or the end of its wait for a receipt
#define ID_HOTKEY_PASTE 0x5030
#define ID_HOTKEY_FRIEND_BASE 0x4330
#define IDM_FRIEND_BASE 1424
