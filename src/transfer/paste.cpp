// Pasting the oldest received clip: onto the clipboard, then Ctrl+V.
#include "transfer/paste.h"

#include <windows.h>

#include "base/ansi_text.h"
#include "base/main_window_handle.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "transfer/clip_queue.h"
#include "transfer/clip_text.h"
#include "transfer/clipboard_open.h"
#include "transfer/chord.h"
#include "tray/notify.h"

namespace {

// Long enough for another program to finish with the clipboard, short enough that
// the hotkey still feels immediate.
const DWORD kOpenClipboardMs = 100;

// A movable block of size bytes, locked at *bytes; nullptr when memory cannot be had.
HGLOBAL NewLockedBlock(SIZE_T size, void** bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  *bytes = block ? GlobalLock(block) : nullptr;
  if (block && !*bytes) {
    GlobalFree(block);
    block = nullptr;
  }
  return block;
}

// The clipboard's formats for one clip, the first being the text itself; a block is
// nullptr when it is not offered.
struct ClipBlocks {
  UINT formats[3];
  HGLOBAL blocks[3];
};

// The Unicode text that convert (from UTF-8 or from ANSI) makes of the bytes, and a NUL.
HGLOBAL UnicodeBlock(size_t (*convert)(const uint8_t*, size_t, char16_t*, size_t), const uint8_t* bytes,
                     size_t length) {
  size_t units = convert(bytes, length, nullptr, 0);
  void* locked;
  HGLOBAL block = NewLockedBlock((units + 1) * sizeof(char16_t), &locked);
  if (!block) return nullptr;
  char16_t* text = static_cast<char16_t*>(locked);
  convert(bytes, length, text, units);
  text[units] = 0;
  GlobalUnlock(block);
  return block;
}

HGLOBAL AnsiBlock(const uint8_t* clip) {
  void* bytes;
  HGLOBAL block = NewLockedBlock(ClipboardTextSize(clip), &bytes);
  if (!block) return nullptr;
  CopyClipboardText(static_cast<uint8_t*>(bytes), clip);
  GlobalUnlock(block);
  return block;
}

// Names the system's locale as the text's, so that the clipboard converts between
// CF_TEXT and CF_UNICODETEXT with the system's ANSI code page, the one the text was
// made or rendered with, rather than the code page of the keyboard layout that happens
// to be active (which the clipboard assumes when a clip names no locale).
HGLOBAL LocaleBlock() {
  void* bytes;
  HGLOBAL block = NewLockedBlock(sizeof(LCID), &bytes);
  if (!block) return nullptr;
  *static_cast<LCID*>(bytes) = GetSystemDefaultLCID();
  GlobalUnlock(block);
  return block;
}

// A clip with a UTF-8 record is Unicode text, which the system renders as CF_TEXT for
// programs that ask for it. Any other clip is its CF_TEXT bytes as before, with the
// Unicode text that the system's code page makes of them.
ClipBlocks MakeClipBlocks(const uint8_t* clip) {
  IncomingText text = ReadClipDatagram(clip, ClipCount(clip));
  if (text.utf8)
    return ClipBlocks{{CF_UNICODETEXT, CF_LOCALE, 0},
                      {UnicodeBlock(Utf8ToUtf16, text.utf8, text.utf8Length), LocaleBlock(), nullptr}};
  return ClipBlocks{{CF_TEXT, CF_UNICODETEXT, CF_LOCALE},
                    {AnsiBlock(clip), UnicodeBlock(AnsiToUtf16, clip, text.ansiLength), LocaleBlock()}};
}

// Puts the clip on the clipboard. The blocks are filled before the clipboard is opened,
// so that a clipboard that cannot be had is left as it was. Returns false when the text
// could not be handed over; the clip itself is not touched.
bool PutClipOnClipboard(const uint8_t* clip, int32_t, void*) {
  ClipBlocks clipBlocks = MakeClipBlocks(clip);
  bool handedOver[3] = {false, false, false};
  // An owner window, since Windows refuses SetClipboardData after EmptyClipboard on a
  // clipboard opened without one.
  if (clipBlocks.blocks[0] && OpenClipboardBounded(MainWindow, kOpenClipboardMs)) {
    if (EmptyClipboard()) {
      for (int i = 0; i < 3; ++i)
        handedOver[i] =
            clipBlocks.blocks[i] && SetClipboardData(clipBlocks.formats[i], clipBlocks.blocks[i]) != nullptr;
    }
    CloseClipboard();
  }
  // Handed over, a block is the clipboard's from here on; otherwise still ours.
  for (int i = 0; i < 3; ++i)
    if (clipBlocks.blocks[i] && !handedOver[i]) GlobalFree(clipBlocks.blocks[i]);
  return handedOver[0];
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
