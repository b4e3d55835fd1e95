// The integrity levels of this process and of the foreground window's process.
#pragma once

#include <windows.h>

#include "transfer/integrity.h"

// The level of this process's token.
ReportedIntegrity OwnIntegrity();
// The level of the process that owns window (never null); tests report a level of
// their choosing.
extern ReportedIntegrity (*ReadWindowIntegrity)(HWND window);
ReportedIntegrity WindowIntegrity(HWND window);
// Whether a chord typed now reaches the foreground window (also when there is none).
bool ForegroundTakesOurKeys();
