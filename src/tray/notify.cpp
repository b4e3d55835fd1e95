#include "tray/notify.h"

#include "base/identifiers.h"
#include "base/main_window_handle.h"
#include "tray/tray_icon.h"
#include "config/friend_table.h"
#include "tray/arrival_slot.h"
#include "tray/arrival_text.h"
#include "tray/bounded_text.h"
#include "tray/bounded_utf.h"
#include "tray/queue_full_text.h"
#include "tray/refusal_count.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is 16 bits");
static_assert(sizeof NotificationText / sizeof NotificationText[0] == kArrivalTextSize, "one text size");

int BlinkFlag = 0;
namespace {
bool Unread = false;  // set when the blinking starts, cleared when it stops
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

bool PostArrivalMessage() {
  return PostMessageW(MainWindow, WM_ARRIVAL, 0, 0) != 0;
}

bool PostRefusedMessage() {
  return PostMessageW(MainWindow, WM_REFUSED, 0, 0) != 0;
}

uint32_t ShownQueueFull = 0;  // clips the full queue refused, as the tip reports them now
uint32_t ShownRefused = 0;    // datagrams refused for their sender, as the tip reports them now

// The tip: while the queue refuses clips, the line that says so, above the latest
// arrival's text (first, so that the tip's cut never takes it); below it, how many
// datagrams were refused for their sender.
void ComposeTip(wchar_t* tip, size_t size) {
  ShownQueueFull = RefusedClips();
  char16_t line[64];
  ComposeQueueFullText(line, 64, ShownQueueFull);
  BoundedText<char16_t> out = StartBoundedText(Wide(tip), size);
  size_t lineLength = 0;
  while (line[lineLength]) ++lineLength;
  AppendUtf16(&out, line, lineLength);
  if (ShownQueueFull) AppendChar(&out, u'\n');
  ComposeTipText(out.data + out.length, out.capacity - out.length, Wide(NotificationText), ShownRefused);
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
    if (RefusedClips() != ShownQueueFull) UpdateTrayIcon();  // only refusals came
    return false;
  }
  NOTIFYICONDATAW data;
  FillArrivalIconData(&data, MainWindow, NotificationText);
  ComposeTip(data.szTip, ARRAYSIZE(data.szTip));
  TrayNotify(NIM_MODIFY, &data);
  TrayNotify(NIM_SETVERSION, &data);
  return true;
}

void StartBlinking() {
  BlinkFlag = 0;
  Unread = true;
  SetTimer(MainWindow, IDT_BLINK, kBlinkPeriodMs, nullptr);
}

void UpdateTrayIcon() {
  wchar_t tip[128];
  ComposeTip(tip, ARRAYSIZE(tip));
  NOTIFYICONDATAW data;
  FillBlinkIconData(&data, MainWindow, BlinkFlag, tip);
  TrayNotify(NIM_MODIFY, &data);
}

void NotifyRefusal() {
  CountRefusal(PostRefusedMessage);
}

void ShowRefusals() {
  ShownRefused = TakeRefusalCount();
  UpdateTrayIcon();
}

void BlinkTick() {
  BlinkFlag ^= 1;
  UpdateTrayIcon();
}

void StopBlinking() {
  // The timer runs exactly while an arrival is unread; otherwise the still frame shows.
  if (!Unread) return;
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

bool ShowNotice(const char16_t* text, NoticePrecedence precedence) {
  if (Unread && precedence == kNoticeAfterArrival) return false;
  NOTIFYICONDATAW data;
  FillNoticeIconData(&data, MainWindow, text);
  return TrayNotify(NIM_MODIFY, &data) != FALSE;
}

void FillNoticeIconData(NOTIFYICONDATAW* data, HWND window, const char16_t* text) {
  InitTrayIconData(data, window);
  data->uFlags = NIF_INFO | NIF_SHOWTIP;
  CopyCutText(Wide(data->szInfo), ARRAYSIZE(data->szInfo), text);
  CopyCutText(Wide(data->szInfoTitle), ARRAYSIZE(data->szInfoTitle), Wide(kBalloonTitle));
  data->dwInfoFlags = NIIF_WARNING;
}

void FillArrivalIconData(NOTIFYICONDATAW* data, HWND window, const wchar_t* text) {
  InitTrayIconData(data, window);
  data->uFlags = NIF_TIP | NIF_INFO | NIF_SHOWTIP;
  CopyCutText(Wide(data->szTip), ARRAYSIZE(data->szTip), Wide(text));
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
  data->hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(blinkFlag ? IDI_APP_ALT : IDI_APP));
}
