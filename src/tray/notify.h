// Announcing arrivals: balloon, tip and the blinking tray icon.
#pragma once

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdint>

// Blink frame: 0 shows IDI_APP, 1 shows IDI_APP_ALT. Main thread only.
extern int BlinkFlag;
// Text of the latest arrival: balloon text and tray tip. Main thread only.
extern wchar_t NotificationText[300];

// Receiver thread, queue lock held: composes the arrival text and hands the arrival
// to the main thread without waiting for it.
void NotifyArrival(const uint8_t* clip, int32_t senderIndex);
// Receiver thread, queue lock held: counts a clip the full queue refused and asks the
// main thread to show the count in the tip, without waiting for it.
void NotifyQueueFull();
// Main thread, on WM_ARRIVAL: takes the latest arrival text and shows it as tip and
// balloon; when only refusals came, shows their count in the tip. Returns false when no
// arrival was left to announce. The caller then starts the blinking if a clip is still
// pending: a paste may have taken the clip before the announcement ran, and the text
// is taken first so that an arrival after the look at the queue asks for an
// announcement of its own.
bool AnnounceArrival();
// Main thread: marks the arrival unread and (re)starts the blink timer from the still frame.
void StartBlinking();
// Main thread, after a paste took a clip off the queue: the tip no longer reports
// refused clips, and the count starts again.
void PasteMadeRoom();
// Shows the frame BlinkFlag selects, with the tip (ComposeTipText of NotificationText,
// the clips waiting, the paste hotkey and the refusals).
void UpdateTrayIcon();
// Main thread: how many clips wait to be pasted, for the tip from now on. Does not
// update the icon.
void SetClipsWaiting(uint32_t count);
// Main thread, at start-up: the receive port could not be bound; the tip says from now on
// that nothing is received.
void ShowPortNotBound(uint16_t port);
// Main thread: the tip's line about clips sent (receipt_text) from now on; updates the
// icon's tip.
void SetSendLine(const char16_t* line);
// Main thread, on each tick of the blink timer: shows the other frame.
void BlinkTick();
// Main thread: stops the blink timer and shows the still frame with the current tip;
// does nothing (no tray call) when nothing blinks and the tip's count of waiting clips
// is still right.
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

// Receiver thread: counts a datagram refused for its sender (AcceptFrom, SharedKey) and
// asks the main thread to show the count.
void NotifyRefusal();
// Main thread, on WM_REFUSED: puts the count of refused datagrams in the tip, below the
// latest arrival's text. Neither balloon nor blinking.
void ShowRefusals();

// The structures of the calls above, filled for the icon of window.
void FillArrivalIconData(NOTIFYICONDATAW* data, HWND window, const wchar_t* text, const wchar_t* tip);
void FillBlinkIconData(NOTIFYICONDATAW* data, HWND window, int blinkFlag, const wchar_t* text);
// The balloon of ShowNotice: a warning balloon with the text, the tip left as it is.
void FillNoticeIconData(NOTIFYICONDATAW* data, HWND window, const char16_t* text);
