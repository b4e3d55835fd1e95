#include "app/transfer_notices.h"

#include <windows.h>

#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "transfer/paste_pacing.h"
#include "tray/notify.h"

namespace {

// The system's text for a Winsock error, or an empty text.
void SystemMessage(DWORD error, wchar_t* text, DWORD capacity) {
  text[0] = L'\0';
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                      capacity, nullptr))
    text[0] = L'\0';
}

}  // namespace

void ShowSendReport(int32_t index, const SendReport& report) {
  if (report.sent || index < 0 || index >= Friends.count) return;
  const char* name = Friends.items[index].name ? Friends.items[index].name : "";
  wchar_t message[200];
  message[0] = L'\0';
  if (report.failure == kSendRefused) SystemMessage(report.number, message, ARRAYSIZE(message));
  char16_t notice[kNoticeTextSize];
  ComposeSendFailureText(notice, report.failure, name, report.number,
                         reinterpret_cast<const char16_t*>(message));
  ShowNotice(notice);
}

// The paste's notices answer a request about the very clips that may still blink, so
// they take the balloon of an unread arrival.
void ShowPasteReport(const PasteReport& report) {
  // The queue has written the clips still waiting into the hand-over. A press that found
  // nothing pending changed no count (a clip queued meanwhile is announced, and its count
  // shown, by its own WM_ARRIVAL), so it redraws nothing unless an arrival still blinks:
  // the redraw is a call into the shell.
  bool foundNothing = report.pasted == 0 && report.stop == kPasteNotStopped;
  if ((report.carriedOut != 0 && (!foundNothing || ArrivalUnread())) || report.takenBack != 0) StopBlinking();
  char16_t notice[kNoticeTextSize];
  if (report.refused)
    ComposePastesRefusedText(notice, kMaxWaitingPastes);
  else if (report.takenBack != 0)
    ComposeClipNotTakenText(notice);
  else if (report.stop == kPasteNoWindow)
    ComposeNoPasteWindowText(notice);
  else if (report.stop == kPasteClipboardBusy)
    ComposePasteClipboardBusyText(notice);
  else
    return;
  ShowNotice(notice, kNoticeOverArrival);
}
