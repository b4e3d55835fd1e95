#include "tray/notify.h"

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "tray/arrival_slot.h"
#include "tray/arrival_text.h"
#include "tray/notice_text.h"
#include "config/configuration.h"
#include "tray/queue_full_text.h"
#include "tray/receipt_text.h"
#include "tray/refusal_count.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is 16 bits");
static_assert(sizeof NotificationText / sizeof NotificationText[0] == kArrivalTextSize, "one text size");

int BlinkFlag = 0;
namespace {
bool Unread = false;  // set when the blinking starts, cleared when it stops
uint32_t ClipsWaiting = 0;
uint32_t ClipsWaitingShown = 0;  // as the tip reports them now
uint32_t RefusalsShown = 0;      // main thread only
uint32_t QueueFullShown = 0;     // clips the full queue refused, as the tip reports them now
uint16_t PortNotBound = 0;       // set once at start-up
char16_t LatestNoticeText[kNoticeTextSize] = u"";
char16_t SendLineShown[kSendLineSize] = u"";
}  // namespace
wchar_t NotificationText[300] = L"";

namespace {

const UINT kBlinkPeriodMs = 250;
const wchar_t kBalloonTitle[] = L"Tessaloranth";

char16_t* Wide(wchar_t* text) {
  return reinterpret_cast<char16_t*>(text);
}
const char16_t* Wide(const wchar_t* text) {
  return reinterpret_cast<const char16_t*>(text);
}

// The tip for the present state, into tip (kTipTextSize characters).
void ComposeCurrentTip(wchar_t* tip) {
  TipState state;
  state.latestArrival = Wide(NotificationText);
  state.clipsWaiting = ClipsWaiting;
  ClipsWaitingShown = ClipsWaiting;
  state.pasteHotkeyText = PasteHotkeyText;
  state.refused = RefusalsShown;
  QueueFullShown = RefusedClips();
  state.queueFull = QueueFullShown;
  state.portNotBound = PortNotBound;
  state.sendLine = SendLineShown;
  ComposeTipText(Wide(tip), state);
}

bool PostArrivalMessage() {
  return PostMessageW(MainWindow, WM_ARRIVAL, 0, 0) != 0;
}

bool PostRefusedMessage() {
  return PostMessageW(MainWindow, WM_REFUSED, 0, 0) != 0;
}

}  // namespace

void NotifyArrival(const uint8_t* clip, int32_t senderIndex) {
  const char* name =
      senderIndex >= 0 && senderIndex < Friends.count ? Friends.items[senderIndex].name : nullptr;
  PutArrival(name, clip, PostArrivalMessage);
}

void NotifyQueueFull() {
  PutRefusal(PostArrivalMessage);
}

bool AnnounceArrival() {
  if (!TakeArrival(Wide(NotificationText))) {
    if (RefusedClips() != QueueFullShown) UpdateTrayIcon();  // only refusals came
    return false;
  }
  wchar_t tip[kTipTextSize];
  ComposeCurrentTip(tip);
  NOTIFYICONDATAW data;
  FillArrivalIconData(&data, MainWindow, NotificationText, tip);
  TrayNotify(NIM_MODIFY, &data);
  TrayNotify(NIM_SETVERSION, &data);
  return true;
}

void StartBlinking() {
  BlinkFlag = 0;
  Unread = true;
  SetTimer(MainWindow, IDT_BLINK, kBlinkPeriodMs, nullptr);
}

void SetClipsWaiting(uint32_t count) {
  ClipsWaiting = count;
}

void ShowPortNotBound(uint16_t port) {
  PortNotBound = port;
  UpdateTrayIcon();
}

void UpdateTrayIcon() {
  wchar_t tip[kTipTextSize];
  ComposeCurrentTip(tip);
  NOTIFYICONDATAW data;
  FillBlinkIconData(&data, MainWindow, BlinkFlag, tip);
  TrayNotify(NIM_MODIFY, &data);
}

void NotifyRefusal() {
  CountRefusal(PostRefusedMessage);
}

void ShowRefusals() {
  RefusalsShown = TakeRefusalCount();
  NOTIFYICONDATAW data;
  InitTrayIconData(&data, MainWindow);
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  wchar_t tip[kTipTextSize];
  ComposeCurrentTip(tip);
  CopyCutText(Wide(data.szTip), ARRAYSIZE(data.szTip), Wide(tip));
  TrayNotify(NIM_MODIFY, &data);
}

void BlinkTick() {
  BlinkFlag ^= 1;
  UpdateTrayIcon();
}

void StopBlinking() {
  // The timer runs exactly while an arrival is unread; otherwise the still frame shows,
  // and unless the count of waiting clips changed there is nothing to redraw.
  if (!Unread && ClipsWaiting == ClipsWaitingShown) return;
  Unread = false;
  KillTimer(MainWindow, IDT_BLINK);
  BlinkFlag = 0;
  UpdateTrayIcon();
}

void PasteMadeRoom() {
  if (RefusedClips() == 0) return;
  ClearRefusedClips();
  UpdateTrayIcon();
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
  NOTIFYICONDATAW data;
  FillNoticeIconData(&data, MainWindow, text);
  return TrayNotify(NIM_MODIFY, &data) != FALSE;
}

void ShowConfigurationProblems() {
  char16_t text[kNoticeTextSize];
  if (ComposeConfigProblemsText(text, StartupProblems, Friends)) ShowNotice(text);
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
  size_t i = 0;
  for (; line[i] && i + 1 < kSendLineSize; ++i) SendLineShown[i] = line[i];
  SendLineShown[i] = 0;
  UpdateTrayIcon();
}
