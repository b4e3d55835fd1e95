// What sends and pastes report, shown in the tray: balloons, the tip's count, the
// blinking.
#pragma once

#include <cstdint>

#include "transfer/transfer_report.h"

// Tells the sender, in a balloon, why the clip for friend index did not go; a clip that
// went shows nothing.
void ShowSendReport(int32_t index, const SendReport& report);
// A paste's effects on the tray: the tip's count and the blinking follow the queue, and
// a paste that did not happen says so.
void ShowPasteReport(const PasteReport& report);
