// Announcing arrivals: balloon, tip and the blinking tray icon.
#pragma once

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdint>

#include "base/refusal_reason.h"

// Blink frame: 0 shows IDI_APP, 1 shows IDI_APP_ALT. Main thread only.
extern int BlinkFlag;
// Text of the latest arrival: balloon text and tray tip. Main thread only.
extern wchar_t NotificationText[300];

// Receiver thread, queue lock held: composes the arrival text and hands the arrival
// to the main thread without waiting for it.
void NotifyArrival(const uint8_t* clip, int32_t senderIndex);
// Receiver thread: counts a refused clip under its reason and asks the main thread to show
// the counts in the tip, without waiting for it. Neither balloon nor blinking.
void NotifyRefusal(RefusalReason reason);
// Receiver thread, queue lock held: NotifyRefusal for a clip the full queue refused.
void NotifyQueueFull();
// Main thread, on WM_ARRIVAL: takes one snapshot of the hand-over; a fresh arrival is shown
// as tip and balloon, otherwise the tip is brought up to date with the counts. Returns
// whether an arrival was announced while clips still wait: the caller then starts the
// blinking. A paste may have taken the clip before the announcement ran; the snapshot
// holds the text and the count of waiting clips as they were at one moment, and an
// arrival after it asks for an announcement of its own.
bool AnnounceArrival();
// Main thread, on IDT_TIP_REFRESH: shows the counts that came too soon after the last tip.
void RefreshTip();
// Main thread: the tip's line about clips sent (receipt_text) from now on; shows the tip
// when it reads differently now.
void SetSendLine(const char16_t* line);
// Main thread: marks the arrival unread and (re)starts the blink timer from the still frame.
void StartBlinking();
// Shows the frame BlinkFlag selects, with the tip (ComposeTipText of NotificationText and
// the counts of the hand-over as they are now).
void UpdateTrayIcon();
// Main thread, at start-up: the receive port could not be bound; the tip says from now on
// that nothing is received.
void ShowPortNotBound(uint16_t port);
// Main thread, on each tick of the blink timer: shows the other frame.
void BlinkTick();
// Main thread: stops the blink timer and shows the still frame with the current tip;
// does nothing (no tray call) when nothing blinks and the tip is still right.
void StopBlinking();

// Whether a notice may take the balloon of an arrival that is still unread.
enum NoticePrecedence {
  kNoticeAfterArrival,  // no: the arrival keeps its balloon (a send that failed, say)
  kNoticeOverArrival,   // yes: the notice answers a request about that very arrival
};
// Main thread: tells the user, in a balloon of the program's own, about something that
// did not happen (a clip not sent, a key not typed). Unless precedence says otherwise, an
// arrival that has been announced and not yet pasted keeps its balloon: the notice is then
// not shown. The blinking is never touched. Returns whether it was shown.
bool ShowNotice(const char16_t* text, NoticePrecedence precedence = kNoticeAfterArrival);
// The text of the latest notice asked for, shown or held back; empty before the first.
const char16_t* LatestNotice();
// Main thread, once at start-up: names the problems LoadConfiguration found in the ini,
// in one notice; shows nothing for a clean ini.
void ShowConfigurationProblems();
// Whether an announced arrival is still unread (its blinking has not been stopped).
bool ArrivalUnread();

// Main thread, once the shell has taken the icon (at start-up, or again after it
// restarted): shows what could not be shown without it, kept until now: the latest
// arrival's balloon, then the start-up problems, which are said only once (the arrival
// keeps its tip and its blinking).
void ShowWhatWaitedForTheIcon();

// The structures of the calls above, filled for the icon of window.
void FillArrivalIconData(NOTIFYICONDATAW* data, HWND window, const wchar_t* text, const wchar_t* tip);
void FillBlinkIconData(NOTIFYICONDATAW* data, HWND window, int blinkFlag, const wchar_t* text);
// The balloon of ShowNotice: a warning balloon with the text, the tip left as it is.
void FillNoticeIconData(NOTIFYICONDATAW* data, HWND window, const char16_t* text);
