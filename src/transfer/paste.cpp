// Pasting the oldest received clip: onto the clipboard, then Ctrl+V.
#include "transfer/paste.h"

#include <windows.h>

#include "base/main_window_handle.h"
#include "transfer/clip_queue.h"
#include "transfer/clip_text.h"
#include "transfer/clipboard_open.h"
#include "transfer/chord.h"
#include "tray/notify.h"

namespace {

// Long enough for another program to finish with the clipboard, short enough that
// the hotkey still feels immediate.
const DWORD kOpenClipboardMs = 100;

// Puts the clip on the clipboard as CF_TEXT. The block is filled before the clipboard
// is opened, so that a clipboard that cannot be had is left as it was. Returns false
// when the clip could not be handed over; the clip itself is not touched.
bool PutClipOnClipboard(const uint8_t* clip, int32_t, void*) {
  SIZE_T size = ClipboardTextSize(clip);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return false;
  }
  CopyClipboardText(static_cast<uint8_t*>(bytes), clip);
  GlobalUnlock(block);

  // An owner window, since Windows refuses SetClipboardData after EmptyClipboard on a
  // clipboard opened without one.
  bool handedOver = false;
  if (OpenClipboardBounded(MainWindow, kOpenClipboardMs)) {
    if (EmptyClipboard()) handedOver = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
  }
  // Handed over, the block is the clipboard's from here on; otherwise still ours.
  if (!handedOver) GlobalFree(block);
  return handedOver;
}

}  // namespace

void PasteFromNetwork(bool synthesisePaste) {
  StopBlinking();

  HandOverResult result = HandOverOldestClip(PutClipOnClipboard, nullptr);
  SetClipsWaiting(CountPendingClips());
  UpdateTrayIcon();
  if (result != kHandedOver) return;
  if (synthesisePaste && GetFocusedWindow()) SendCtrlChord('V');
}
