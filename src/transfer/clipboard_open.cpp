#include "transfer/clipboard_open.h"

namespace {
const DWORD kWaitStepMs = 10;
}  // namespace

void WaitStepHandlingSentMessages() {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitStepMs, QS_SENDMESSAGE);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

bool OpenClipboardBounded(HWND owner, DWORD maxMs) {
  DWORD start = GetTickCount();
  while (!OpenClipboard(owner)) {
    if (GetTickCount() - start >= maxMs) return false;
    WaitStepHandlingSentMessages();
  }
  return true;
}
