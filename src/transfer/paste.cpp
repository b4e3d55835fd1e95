// Pasting the oldest received clip: onto the clipboard, then Ctrl+V.
#include "transfer/paste.h"

#include <cstdlib>
#include <cstring>

#include "base/ansi_text.h"
#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "transfer/chord.h"
#include "transfer/clip_queue.h"
#include "transfer/clip_text.h"
#include "transfer/clipboard_open.h"
#include "transfer/paste_pacing.h"
#include "tray/notify.h"

namespace {

// Long enough for another program to finish with the clipboard, short enough that
// the hotkey still feels immediate.
const DWORD kOpenClipboardMs = 100;

PastePacing Pacing = {0, 0, false, 0};
// A copy of the clip last put on the clipboard, rendered when an application asks for
// it; this module's own, until the clipboard is emptied or the window goes.
uint8_t* ClipOnClipboard = nullptr;

// The copy has the layout of a received clip (its count before its first byte), so the
// clip's functions read it, but it is none of the blocks taken off the network.
uint8_t* CopyOfClip(const uint8_t* clip) {
  uint32_t count = ClipCount(clip);
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + size_t{count}));
  if (!block) return nullptr;
  uint8_t* copy = block + sizeof(uint32_t);
  SetClipCount(copy, count);
  if (count) std::memcpy(copy, clip, count);
  return copy;
}

void FreeCopy(uint8_t* copy) {
  if (copy) std::free(copy - sizeof(uint32_t));
}

void ReleaseClipOnClipboard() {
  FreeCopy(ClipOnClipboard);
  ClipOnClipboard = nullptr;
}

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

// The formats a clip is offered in, the text itself first, 0 after the last. A clip with
// a UTF-8 record is Unicode text, which the system renders as CF_TEXT for programs that
// ask for it. Any other clip is its CF_TEXT bytes, with the Unicode text that the
// system's code page makes of them.
const UINT kUnicodeFormats[] = {CF_UNICODETEXT, CF_LOCALE, 0};
const UINT kAnsiFormats[] = {CF_TEXT, CF_UNICODETEXT, CF_LOCALE, 0};
const UINT* OfferedFormats(const uint8_t* clip) {
  return ReadClipDatagram(clip, ClipCount(clip)).utf8 ? kUnicodeFormats : kAnsiFormats;
}

// The clip in one clipboard format, in a block of its own; nullptr for a format it is
// not offered in, or without memory. Every format offered is made here.
HANDLE RenderClip(const uint8_t* clip, UINT format) {
  IncomingText text = ReadClipDatagram(clip, ClipCount(clip));
  switch (format) {
    case CF_TEXT:
      return text.utf8 ? nullptr : AnsiBlock(clip);
    case CF_UNICODETEXT:
      return text.utf8 ? UnicodeBlock(Utf8ToUtf16, text.utf8, text.utf8Length)
                       : UnicodeBlock(AnsiToUtf16, clip, text.ansiLength);
    case CF_LOCALE:
      return LocaleBlock();
  }
  return nullptr;
}

// Places the clip's block for format; the clipboard owns it once that worked.
void PlaceRendered(UINT format) {
  HANDLE block = ClipOnClipboard ? RenderClip(ClipOnClipboard, format) : nullptr;
  if (block && !SetClipboardData(format, block)) GlobalFree(block);
}

// Offers the clip on the clipboard with delayed rendering: the formats are announced
// now and made when an application asks (WM_RENDERFORMAT). The copy is made before the
// clipboard is opened, so that a clipboard that cannot be had is left as it was.
// Returns false when the clip could not be handed over; the clip itself is not touched.
bool PutClipOnClipboard(const uint8_t* clip, int32_t, void*) {
  uint8_t* copy = CopyOfClip(clip);
  if (!copy) return false;
  // An owner window, since Windows refuses SetClipboardData after EmptyClipboard on a
  // clipboard opened without one; that window is sent the render requests.
  bool handedOver = false;
  if (OpenClipboardBounded(MainWindow, kOpenClipboardMs)) {
    // Emptying sends WM_DESTROYCLIPBOARD to the previous owner: ours releases its copy.
    if (EmptyClipboard()) {
      ClipOnClipboard = copy;
      copy = nullptr;
      const UINT* formats = OfferedFormats(ClipOnClipboard);
      for (const UINT* format = formats; *format; ++format) SetClipboardData(*format, nullptr);
      handedOver = IsClipboardFormatAvailable(formats[0]) != FALSE;
    }
    CloseClipboard();
  }
  FreeCopy(copy);
  return handedOver;
}

void PasteOnce(bool typesPaste) {
  HandOverResult result = HandOverOldestClip(PutClipOnClipboard, nullptr);
  StopBlinking();  // shows the tip with the clips still waiting
  if (result != kHandedOver) return;
  if (typesPaste && GetFocusedWindow()) {
    SendCtrlChord('V');
    // No message is handled between the chord and this, so the render request of the
    // application reading the clip comes after it.
    PasteTyped(&Pacing, GetTickCount());
  }
}

void CALLBACK PasteTimer(HWND, UINT, UINT_PTR, DWORD);

// Carries out the presses that may go now; the timer brings the rest when the wait for
// a read runs out.
void CarryOutPastes() {
  bool typesPaste = false;
  while (NextPaste(&Pacing, GetTickCount(), &typesPaste)) PasteOnce(typesPaste);
  UINT left = PasteWaitLeft(&Pacing, GetTickCount());
  if (left)
    SetTimer(MainWindow, IDT_PASTE, left, PasteTimer);
  else
    KillTimer(MainWindow, IDT_PASTE);
}

void CALLBACK PasteTimer(HWND, UINT, UINT_PTR, DWORD) {
  CarryOutPastes();
}

// The read ends the wait; the next paste goes once the reader has closed the clipboard,
// from the timer, not from inside its request.
void ReadDone() {
  PasteRead(&Pacing);
  if (Pacing.waiting) SetTimer(MainWindow, IDT_PASTE, USER_TIMER_MINIMUM, PasteTimer);
}

}  // namespace

void PasteFromNetwork(bool synthesisePaste) {
  PressPaste(&Pacing, synthesisePaste);
  CarryOutPastes();
}

void AnswerClipboardOwnerMessage(UINT message, WPARAM format) {
  switch (message) {
    case WM_RENDERFORMAT:
      // The application asking holds the clipboard open: no opening here.
      PlaceRendered(static_cast<UINT>(format));
      ReadDone();
      break;
    case WM_RENDERALLFORMATS:
      // The window is going: every format is made, so that the clip stays on the
      // clipboard, unless another program has taken the clipboard meanwhile.
      if (OpenClipboard(MainWindow)) {
        if (GetClipboardOwner() == MainWindow && ClipOnClipboard)
          for (const UINT* offered = OfferedFormats(ClipOnClipboard); *offered; ++offered)
            PlaceRendered(*offered);
        CloseClipboard();
      }
      ReleaseClipOnClipboard();
      break;
    case WM_DESTROYCLIPBOARD:
      // Our clip is no longer on the clipboard: nothing is left to be read.
      ReleaseClipOnClipboard();
      ReadDone();
      break;
  }
}
