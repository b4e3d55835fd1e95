// Pasting the oldest received clip: onto the clipboard, then Ctrl+V.
#include "transfer/paste.h"

#include <windows.h>

#include "base/main_window_handle.h"
#include "transfer/clip_queue.h"
#include "transfer/clip_text.h"
#include "transfer/chord.h"
#include "tray/notify.h"

namespace {

const int kOpenAttempts = 10;
const DWORD kOpenRetryMs = 10;

bool OpenClipboardPatiently() {
  for (int attempt = 0;; ++attempt) {
    if (OpenClipboard(MainWindow)) return true;
    if (attempt + 1 == kOpenAttempts) return false;
    Sleep(kOpenRetryMs);
  }
}

// Puts the clip on the clipboard as CF_TEXT. The block is filled before the clipboard
// is opened, so that a clipboard that cannot be had is left as it was. Returns false
// when the clip could not be handed over; the clip itself is not touched.
bool PutClipOnClipboard(const uint8_t* clip) {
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
  if (OpenClipboardPatiently()) {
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

  uint8_t* clip = nullptr;
  int32_t sender = -1;
  LockPendingClips();
  bool pending = PeekOldestClip(&clip, &sender);
  UnlockPendingClips();
  if (!pending) return;

  // The clip stays queued until it is on the clipboard, so a busy clipboard loses nothing.
  // Only this thread removes clips, so the oldest is still this one afterwards.
  if (!PutClipOnClipboard(clip)) return;
  LockPendingClips();
  RemoveOldestClip();
  UnlockPendingClips();
  FreeReceivedClip(clip);  // the clip is this operation's alone since its removal

  if (synthesisePaste && GetFocusedWindow()) SendCtrlChord('V');
}
