// Placeholder until arrival notification lands.
#include "tray/notify.h"

int BlinkFlag = 0;
wchar_t NotificationText[300] = L"";

void NotifyArrival(const uint8_t*, int32_t) {}
void AnnounceArrival() {}
void UpdateTrayIcon() {}
