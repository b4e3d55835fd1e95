// Opening the clipboard when another program may hold it for a moment.
#pragma once

#include <windows.h>

// Waits about 10 ms, handling meanwhile the messages other threads send to this one.
void WaitStepHandlingSentMessages();

// Opens the clipboard for owner (nullptr when only reading), trying again for up to
// maxMs while another program holds it. The waits between tries handle sent messages:
// after a paste this program's window owns the clipboard, and another program's
// EmptyClipboard sends it WM_DESTROYCLIPBOARD and waits for the answer, so a plain
// Sleep here would hold that program up until the time is over.
bool OpenClipboardBounded(HWND owner, DWORD maxMs);
