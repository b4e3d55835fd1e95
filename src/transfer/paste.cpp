// Pasting the oldest received clip: onto the clipboard, then Ctrl+V.
#include "transfer/paste.h"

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

namespace {

// Long enough for another program to finish with the clipboard, short enough that
// the hotkey still feels immediate.
const DWORD kOpenClipboardMs = 100;

PastePacing Pacing = {0, 0, false, 0, {0, 0}};
// A copy of the clip last put on the clipboard, rendered when an application asks for
// it; this module's own, until the clipboard is emptied, the window goes, or the clip
// goes back to the queue (a block as the receiver makes them, so that the queue can
// take it back).
uint8_t* ClipOnClipboard = nullptr;
int32_t ClipSender = -1;
// Clips taken back while another program emptied the clipboard, reported from the
// timer: not from inside that program's request, which waits for the answer.
uint32_t TakenBackUnreported = 0;

DWORD OpenClipboardWindowProcess() {
  HWND reader = GetOpenClipboardWindow();
  DWORD process = 0;
  if (reader) GetWindowThreadProcessId(reader, &process);
  return process;
}

void ReleaseClipOnClipboard() {
  FreeReceivedClip(ClipOnClipboard);
  ClipOnClipboard = nullptr;
}

// A movable block of size bytes that fill writes; nullptr when memory cannot be had.
template <typename Fill>
HGLOBAL FilledBlock(SIZE_T size, Fill fill) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  LockedBlock locked(block);
  if (!locked.bytes) {
    GlobalFree(block);
    return nullptr;
  }
  fill(locked.bytes);
  return block;
}

// The Unicode text that convert (from UTF-8 or from ANSI) makes of the bytes, and a NUL.
HGLOBAL UnicodeBlock(size_t (*convert)(const uint8_t*, size_t, char16_t*, size_t), const uint8_t* bytes,
                     size_t length) {
  size_t units = convert(bytes, length, nullptr, 0);
  return FilledBlock((units + 1) * sizeof(char16_t), [&](void* locked) {
    char16_t* text = static_cast<char16_t*>(locked);
    convert(bytes, length, text, units);
    text[units] = 0;
  });
}

HGLOBAL AnsiBlock(const uint8_t* clip) {
  return FilledBlock(ClipboardTextSize(clip),
                     [&](void* locked) { CopyClipboardText(static_cast<uint8_t*>(locked), clip); });
}

HGLOBAL DwordBlock(DWORD value) {
  return FilledBlock(sizeof value, [&](void* locked) { std::memcpy(locked, &value, sizeof value); });
}

// The formats a clip is offered in with delayed rendering, the text itself first, 0
// after the last. A clip with a UTF-8 record is Unicode text, which the system renders
// as CF_TEXT for programs that ask for it. Any other clip is its CF_TEXT bytes, with the
// Unicode text that the system's code page makes of them.
const UINT kUnicodeFormats[] = {CF_UNICODETEXT, 0};
const UINT kAnsiFormats[] = {CF_TEXT, CF_UNICODETEXT, 0};
const UINT* OfferedFormats(const uint8_t* clip) {
  return ReadClipDatagram(clip, ClipCount(clip)).utf8 ? kUnicodeFormats : kAnsiFormats;
}

// The clip in one delayed format, in a block of its own; nullptr for a format it is not
// offered in, or without memory.
HANDLE RenderClip(const uint8_t* clip, UINT format) {
  IncomingText text = ReadClipDatagram(clip, ClipCount(clip));
  switch (format) {
    case CF_TEXT:
      return text.utf8 ? nullptr : AnsiBlock(clip);
    case CF_UNICODETEXT:
      return text.utf8 ? UnicodeBlock(Utf8ToUtf16, text.utf8, text.utf8Length)
                       : UnicodeBlock(AnsiToUtf16, clip, text.ansiLength);
  }
  return nullptr;
}

// Places the clip's block for format; the clipboard owns it once that worked.
void PlaceBlock(UINT format, HANDLE block) {
  if (block && !SetClipboardData(format, block)) GlobalFree(block);
}

void PlaceRendered(UINT format) {
  if (ClipOnClipboard) PlaceBlock(format, RenderClip(ClipOnClipboard, format));
}

// Placed at once with every clip, since a reader that looks at them must not have to
// ask (and so count as a read). CF_LOCALE names the system's locale as the text's, so
// that the clipboard converts between CF_TEXT and CF_UNICODETEXT with the system's ANSI
// code page, the one the text was made or rendered with, rather than the code page of
// the keyboard layout that happens to be active. The three registered formats keep a
// received clip out of the clipboard history and the cloud clipboard.
void PlaceAtOnce() {
  static const wchar_t* const kPrivacyFormats[] = {L"ExcludeClipboardContentFromMonitorProcessing",
                                                   L"CanIncludeInClipboardHistory",
                                                   L"CanUploadToCloudClipboard"};
  PlaceBlock(CF_LOCALE, DwordBlock(GetSystemDefaultLCID()));
  for (const wchar_t* name : kPrivacyFormats)
    if (UINT format = RegisterClipboardFormatW(name)) PlaceBlock(format, DwordBlock(0));
}

// Offers the clip on the clipboard with delayed rendering: the text formats are
// announced now and made when an application asks (WM_RENDERFORMAT). The copy is made
// before the clipboard is opened, so that a clipboard that cannot be had is left as it
// was. Returns false when the clip could not be handed over; the clip itself is not
// touched.
bool PutClipOnClipboard(const uint8_t* clip, int32_t sender, void*) {
  uint8_t* copy = CopyReceivedClip(clip);
  if (!copy) return false;
  bool handedOver = false;
  {
    // An owner window, since Windows refuses SetClipboardData after EmptyClipboard on a
    // clipboard opened without one; that window is sent the render requests.
    OpenedClipboard opened(MainWindow, kOpenClipboardMs);
    // Emptying sends WM_DESTROYCLIPBOARD to the previous owner: ours releases its copy.
    if (opened.open && EmptyClipboard()) {
      ClipOnClipboard = copy;
      ClipSender = sender;
      copy = nullptr;
      const UINT* formats = OfferedFormats(ClipOnClipboard);
      for (const UINT* format = formats; *format; ++format) SetClipboardData(*format, nullptr);
      PlaceAtOnce();
      handedOver = IsClipboardFormatAvailable(formats[0]) != FALSE;
    }
  }
  FreeReceivedClip(copy);
  return handedOver;
}

// The clip on the clipboard, not pasted, goes back to the head of the queue. With
// withdraw, it is also taken off the clipboard while this program still owns it, so that
// it is in one place only; not while another program empties the clipboard, which holds
// it open. Returns whether the queue has it again.
bool TakeBackClip(bool withdraw) {
  uint8_t* clip = ClipOnClipboard;
  ClipOnClipboard = nullptr;  // from here on, a render request is given nothing
  if (!clip) return false;
  if (withdraw && GetClipboardOwner() == MainWindow) {
    OpenedClipboard opened(MainWindow, kOpenClipboardMs);
    if (opened.open && GetClipboardOwner() == MainWindow) EmptyClipboard();
  }
  LockPendingClips();
  bool queued = ReturnClipToHead(clip, ClipSender);
  UnlockPendingClips();
  if (!queued) FreeReceivedClip(clip);  // no node for it: memory has run out
  return queued;
}

void PasteOnce(bool typesPaste, PasteReport* report) {
  report->carriedOut++;
  report->stop = kPasteNotStopped;
  // The hotkey types Ctrl+V; with no window for it nothing would be pasted, so nothing
  // is taken off the queue.
  if (typesPaste && !GetFocusedWindow()) {
    if (CountPendingClips() != 0) report->stop = kPasteNoWindow;
    return;
  }
  HandOverResult result = HandOverOldestClip(PutClipOnClipboard, nullptr);
  if (result == kNotHandedOver) report->stop = kPasteClipboardBusy;
  if (result != kHandedOver) return;
  report->pasted++;
  if (!typesPaste) return;
  uint32_t target[kPasteTargets];
  ChordTargetProcesses(target);
  PasteTyped(&Pacing, GetTickCount(), target);
  if (SendCtrlChord('V')) return;
  // The system took no keys (another desktop has the input): nothing was pasted.
  ClipGoneUnread(&Pacing);
  if (TakeBackClip(true)) report->pasted--;
  report->stop = kPasteNoWindow;
}

// Takes back a clip whose wait ran out, carries out the presses that may go now, and
// sets the timer for the end of the wait that is left.
void CarryOutPastes(PasteReport* report) {
  report->takenBack += TakenBackUnreported;
  TakenBackUnreported = 0;
  if (ReadWaitRanOut(&Pacing, GetTickCount()) && TakeBackClip(true)) report->takenBack++;
  bool typesPaste = false;
  while (NextPaste(&Pacing, &typesPaste)) PasteOnce(typesPaste, report);
  UINT left = PasteWaitLeft(&Pacing, GetTickCount());
  if (left)
    SetTimer(MainWindow, IDT_PASTE, left, nullptr);
  else
    KillTimer(MainWindow, IDT_PASTE);
}

// The next paste goes once the reader has closed the clipboard, from the timer, not from
// inside its request.
void NextPasteSoon() {
  if (Pacing.waiting || TakenBackUnreported) SetTimer(MainWindow, IDT_PASTE, USER_TIMER_MINIMUM, nullptr);
}

}  // namespace

DWORD (*ClipboardReaderProcess)() = OpenClipboardWindowProcess;

PasteReport PasteFromNetwork(bool synthesisePaste) {
  PasteReport report = {0, 0, 0, false, kPasteNotStopped};
  report.refused = !PressPaste(&Pacing, synthesisePaste);
  CarryOutPastes(&report);
  return report;
}

PasteReport ContinuePastes() {
  PasteReport report = {0, 0, 0, false, kPasteNotStopped};
  CarryOutPastes(&report);
  return report;
}

void AnswerClipboardOwnerMessage(UINT message, WPARAM format) {
  switch (message) {
    case WM_RENDERFORMAT:
      // The application asking holds the clipboard open: no opening here. A process
      // other than the one the Ctrl+V went to (a clipboard viewer) is given nothing
      // while that paste waits: the format stays offered, so that the application's own
      // read still comes here and counts.
      if (ReadBy(&Pacing, ClipboardReaderProcess()) == kReaderBystander) break;
      PlaceRendered(static_cast<UINT>(format));
      NextPasteSoon();
      break;
    case WM_RENDERALLFORMATS: {
      // The window is going: every format is made, so that the clip stays on the
      // clipboard, unless another program has taken the clipboard meanwhile.
      OpenedClipboard opened(MainWindow, 0);
      if (opened.open && GetClipboardOwner() == MainWindow && ClipOnClipboard)
        for (const UINT* offered = OfferedFormats(ClipOnClipboard); *offered; ++offered)
          PlaceRendered(*offered);
      ReleaseClipOnClipboard();
      break;
    }
    case WM_DESTROYCLIPBOARD:
      // Our clip is no longer on the clipboard. Unread, it goes back to the queue.
      if (ClipGoneUnread(&Pacing) && TakeBackClip(false)) TakenBackUnreported++;
      ReleaseClipOnClipboard();
      NextPasteSoon();
      break;
  }
}
