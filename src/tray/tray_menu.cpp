#include "tray/tray_menu.h"

#include "base/command_ids.h"
#include "base/identifiers.h"
#include "config/friend_table.h"
#include "config/configuration.h"
#include "tray/about.h"
#include "tray/display_dpi.h"
#include "tray/menu_draw.h"
#include "tray/menu_text.h"

HMENU CurrentTrayMenu = nullptr;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 entry texts are handed over as wchar_t");
static_assert(sizeof(MENUITEMINFOW) == 48, "the entry description has the layout with hbmpItem");

void FillEntryItemInfo(MENUITEMINFOW* item, UINT id, wchar_t* text, bool enabled) {
  ZeroMemory(item, sizeof *item);
  item->cbSize = sizeof *item;
  // Not checked and not the default item; greyed when it cannot be chosen.
  item->fMask = MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_FTYPE | MIIM_STATE;
  item->fType = MFT_OWNERDRAW;
  item->fState = enabled ? MFS_ENABLED : MFS_DISABLED;
  item->wID = id;
  item->dwItemData = 0;
  item->dwTypeData = text;
}

void FillSeparatorItemInfo(MENUITEMINFOW* item) {
  ZeroMemory(item, sizeof *item);
  item->cbSize = sizeof *item;
  item->fMask = MIIM_FTYPE;
  item->fType = MFT_SEPARATOR;
}

void AddMenuEntry(HMENU menu, const char* label, const char* shortcut, int position, bool enabled) {
  char16_t text[kMenuEntryTextCapacity];
  ComposeEntryText(text, kMenuEntryTextCapacity, label, shortcut);
  MENUITEMINFOW item;
  FillEntryItemInfo(&item, FriendMenuId(position), reinterpret_cast<wchar_t*>(text), enabled);
  InsertMenuItemW(menu, position, TRUE, &item);
}

HMENU BuildTrayMenu() {
  HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAYMENU));
  CurrentTrayMenu = GetSubMenu(bar, 0);
  int32_t n = Friends.count;
  for (int32_t i = 0; i < n; ++i) {
    const Friend& entry = Friends.items[i];
    char label[kMenuLabelCapacity];
    FormatFriendLabel(label, sizeof label, entry.name ? entry.name : "", entry.address);
    // A friend with no comma after its address only sends to us; one whose address could
    // not be read is never sent to. The shortcut shows only a hotkey the friend holds.
    AddMenuEntry(CurrentTrayMenu, label, entry.hotkeyId != 0 && entry.hotkeyText ? entry.hotkeyText : "", i,
                 entry.reach == kReachSendable);
  }
  MENUITEMINFOW separator;
  FillSeparatorItemInfo(&separator);
  InsertMenuItemW(CurrentTrayMenu, n, TRUE, &separator);
  AddMenuEntry(CurrentTrayMenu, kPasteEntryLabel, PasteHotkeyText, n + 1);
  return bar;
}

POINT TrayMenuPoint(UINT version, WPARAM wParam) {
  POINT at;
  if (version >= NOTIFYICON_VERSION_4) {
    // Signed: a monitor left of or above the primary one has negative coordinates.
    at.x = static_cast<short>(LOWORD(wParam));
    at.y = static_cast<short>(HIWORD(wParam));
  } else if (!GetCursorPos(&at)) {
    at.x = at.y = 0;
  }
  return at;
}

void ShowTrayMenu(HWND window, POINT at) {
  // The popup is modal: a request that arrives while it is open (a second NIN_KEYSELECT,
  // say) is dispatched inside it and opens nothing.
  static bool open = false;
  if (open) return;
  open = true;
  HMENU bar = BuildTrayMenu();
  // The entries are measured while the menu opens, on the monitor it opens on; the About
  // box chosen from it opens there too.
  UseMenuDpi(DpiAtPoint(at));
  PlaceAboutBoxNear(at);
  // Without the foreground the popup would not close when the user clicks elsewhere.
  SetForegroundWindow(window);
  TrackPopupMenuEx(CurrentTrayMenu, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_LEFTBUTTON, at.x, at.y, window,
                   nullptr);
  // Switches the task so that the next opening of the popup does not close at once.
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(bar);
  open = false;
}
