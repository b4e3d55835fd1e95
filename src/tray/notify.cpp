#include "tray/notify.h"

#include <cwchar>

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "tray/arrival_slot.h"
#include "tray/arrival_text.h"
#include "tray/notice_text.h"
#include "tray/receipt_text.h"
#include "config/configuration.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is 16 bits");
static_assert(sizeof NotificationText / sizeof NotificationText[0] == kArrivalTextSize, "one text size");

int BlinkFlag = 0;
namespace {
bool Unread = false;  // set when the blinking starts, cleared when it stops
// The tip as this module last showed it; the icon is added with the start-up tip.
wchar_t TipShown[kTipTextSize] = L"TessaLoranth";
uint16_t PortNotBound = 0;  // set once at start-up
char16_t LatestNoticeText[kNoticeTextSize] = u"";
char16_t SendLineShown[kSendLineSize] = u"";  // the tip's line about clips sent
// What a balloon could not show because the shell had not taken the icon yet (or lost it
// when it restarted), kept for ShowWhatWaitedForTheIcon.
bool ArrivalBalloonKept = false;
char16_t ProblemsKept[kNoticeTextSize] = u"";
}  // namespace
wchar_t NotificationText[300] = L"";

namespace {

const UINT kBlinkPeriodMs = 250;
// Counts alone (refusals during a flood) change the tip at most this often: each change is
// a call into the shell, and thousands a second would keep the main thread from announcing
// a friend's clip.
const UINT kTipRefreshMs = 250;
DWORD TipShownAt = 0;
const wchar_t kBalloonTitle[] = L"Tessaloranth";

char16_t* Wide(wchar_t* text) {
  return reinterpret_cast<char16_t*>(text);
}
const char16_t* Wide(const wchar_t* text) {
  return reinterpret_cast<const char16_t*>(text);
}

// The tip for the latest announced arrival and the counts of snapshot, into tip
// (kTipTextSize characters).
void ComposeTip(wchar_t* tip, const HandOverSnapshot& snapshot) {
  TipState state = {Wide(NotificationText), snapshot.clipsWaiting, PasteHotkeyText};
  for (int reason = 0; reason < kRefusalReasonCount; ++reason)
    state.refused[reason] = snapshot.refused[reason];
  state.portNotBound = PortNotBound;
  state.sendLine = SendLineShown;
  ComposeTipText(Wide(tip), state);
}

void ComposeCurrentTip(wchar_t* tip) {
  HandOverSnapshot snapshot;
  PeekHandOverCounts(&snapshot);
  ComposeTip(tip, snapshot);
}

bool PostArrivalMessage() {
  return PostMessageW(MainWindow, WM_ARRIVAL, 0, 0) != 0;
}

// The arrival's balloon with the tip; kept for later when the shell has no icon to show it on.
void ShowArrivalBalloon(const wchar_t* tip) {
  CopyCutText(Wide(TipShown), kTipTextSize, Wide(tip));
  TipShownAt = GetTickCount();
  NOTIFYICONDATAW data;
  FillArrivalIconData(&data, MainWindow, NotificationText, tip);
  ArrivalBalloonKept = !TrayNotify(NIM_MODIFY, &data);
  TrayNotify(NIM_SETVERSION, &data);
}

// Shows the still or blinking frame with tip.
void ShowFrame(const wchar_t* tip) {
  CopyCutText(Wide(TipShown), kTipTextSize, Wide(tip));
  TipShownAt = GetTickCount();
  NOTIFYICONDATAW data;
  FillBlinkIconData(&data, MainWindow, BlinkFlag, tip);
  TrayNotify(NIM_MODIFY, &data);
}

bool ShowNoticeBalloon(const char16_t* text) {
  NOTIFYICONDATAW data;
  FillNoticeIconData(&data, MainWindow, text);
  return TrayNotify(NIM_MODIFY, &data) != FALSE;
}

}  // namespace

void NotifyArrival(const uint8_t* clip, int32_t senderIndex) {
  const char* name =
      senderIndex >= 0 && senderIndex < Friends.count ? Friends.items[senderIndex].name : nullptr;
  PutArrival(name, clip, PostArrivalMessage);
}

void NotifyRefusal(RefusalReason reason) {
  PutRefusal(reason, PostArrivalMessage);
}

void NotifyQueueFull() {
  NotifyRefusal(kRefusedQueueFull);
}

bool AnnounceArrival() {
  HandOverSnapshot snapshot;
  TakeHandOver(&snapshot);
  wchar_t tip[kTipTextSize];
  if (!snapshot.arrivalFresh) {
    // Only counts changed (refusals, say): the tip alone, when it reads differently now,
    // and not sooner than kTipRefreshMs after the last one; the timer brings it then.
    ComposeTip(tip, snapshot);
    if (wcscmp(tip, TipShown) == 0) return false;
    if (GetTickCount() - TipShownAt < kTipRefreshMs)
      SetTimer(MainWindow, IDT_TIP_REFRESH, kTipRefreshMs, nullptr);
    else
      ShowFrame(tip);
    return false;
  }
  CopyCutText(Wide(NotificationText), kArrivalTextSize, snapshot.arrival);
  ComposeTip(tip, snapshot);
  ShowArrivalBalloon(tip);
  return snapshot.clipsWaiting != 0;
}

void RefreshTip() {
  KillTimer(MainWindow, IDT_TIP_REFRESH);
  wchar_t tip[kTipTextSize];
  ComposeCurrentTip(tip);
  if (wcscmp(tip, TipShown) != 0) ShowFrame(tip);
}

void StartBlinking() {
  BlinkFlag = 0;
  Unread = true;
  SetTimer(MainWindow, IDT_BLINK, kBlinkPeriodMs, nullptr);
}

void ShowPortNotBound(uint16_t port) {
  PortNotBound = port;
  UpdateTrayIcon();
}

void UpdateTrayIcon() {
  wchar_t tip[kTipTextSize];
  ComposeCurrentTip(tip);
  ShowFrame(tip);
}

void BlinkTick() {
  BlinkFlag ^= 1;
  UpdateTrayIcon();
}

void StopBlinking() {
  // The timer runs exactly while an arrival is unread; otherwise the still frame shows,
  // and unless the tip reads differently now there is nothing to redraw.
  wchar_t tip[kTipTextSize];
  ComposeCurrentTip(tip);
  if (!Unread && wcscmp(tip, TipShown) == 0) return;
  Unread = false;
  KillTimer(MainWindow, IDT_BLINK);
  BlinkFlag = 0;
  ShowFrame(tip);
}

bool ArrivalUnread() {
  return Unread;
}

const char16_t* LatestNotice() {
  return LatestNoticeText;
}

bool ShowNotice(const char16_t* text, NoticePrecedence precedence) {
  CopyCutText(LatestNoticeText, kNoticeTextSize, text);
  if (Unread && precedence == kNoticeAfterArrival) return false;
  return ShowNoticeBalloon(text);
}

void ShowConfigurationProblems() {
  char16_t text[kNoticeTextSize];
  if (!ComposeConfigProblemsText(text, StartupProblems, Friends)) return;
  // Started from the Startup folder, the program may be up before the taskbar.
  if (!ShowNotice(text)) CopyCutText(ProblemsKept, kNoticeTextSize, text);
}

void ShowWhatWaitedForTheIcon() {
  if (ArrivalBalloonKept) {
    wchar_t tip[kTipTextSize];
    ComposeCurrentTip(tip);
    ShowArrivalBalloon(tip);
  }
  if (ProblemsKept[0] && ShowNotice(ProblemsKept, kNoticeOverArrival)) ProblemsKept[0] = 0;
}

void FillNoticeIconData(NOTIFYICONDATAW* data, HWND window, const char16_t* text) {
  InitTrayIconData(data, window);
  data->uFlags = NIF_INFO | NIF_SHOWTIP;
  CopyCutText(Wide(data->szInfo), ARRAYSIZE(data->szInfo), text);
  CopyCutText(Wide(data->szInfoTitle), ARRAYSIZE(data->szInfoTitle), Wide(kBalloonTitle));
  data->dwInfoFlags = NIIF_WARNING;
}

void FillArrivalIconData(NOTIFYICONDATAW* data, HWND window, const wchar_t* text, const wchar_t* tip) {
  InitTrayIconData(data, window);
  data->uFlags = NIF_TIP | NIF_INFO | NIF_SHOWTIP;
  CopyCutText(Wide(data->szTip), ARRAYSIZE(data->szTip), Wide(tip));
  CopyCutText(Wide(data->szInfo), ARRAYSIZE(data->szInfo), Wide(text));
  CopyCutText(Wide(data->szInfoTitle), ARRAYSIZE(data->szInfoTitle), Wide(kBalloonTitle));
  data->dwInfoFlags = NIIF_NONE;
  // uTimeout for NIM_MODIFY, NOTIFYICON_VERSION_4 for NIM_SETVERSION: the same field.
  data->uVersion = NOTIFYICON_VERSION_4;
}

void FillBlinkIconData(NOTIFYICONDATAW* data, HWND window, int blinkFlag, const wchar_t* text) {
  InitTrayIconData(data, window);
  data->uFlags = NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  CopyCutText(Wide(data->szTip), ARRAYSIZE(data->szTip), Wide(text));
  data->hIcon = TrayIconImage(blinkFlag ? IDI_APP_ALT : IDI_APP);
}

void SetSendLine(const char16_t* line) {
  CopyCutText(SendLineShown, kSendLineSize, line);
  RefreshTip();
}
