// Where the About box and its text go, in pixels at the DPI of the monitor it opens on.
#pragma once

#include <cstdint>

#include "tray/menu_layout.h"

// The text control in the box's client area: at 70,12 sized 140 x 50 at 96 DPI, scaled
// by dpi over 96 elsewhere.
MenuRect AboutTextRect(uint32_t dpi);
// A window of width x height centred in area (a monitor's work area); one larger than the
// area keeps its top-left corner in it, so that its caption stays reachable.
MenuRect CentredIn(const MenuRect& area, int32_t width, int32_t height);
