// What a send or a paste did, as the transfer code reports it; the main window turns a
// report into tray calls (balloons, the tip, the blinking).
#pragma once

#include <cstdint>

#include "tray/notice_text.h"

struct SendReport {
  bool sent;
  SendFailure failure;  // when not sent
  uint32_t number;      // the datagram's size for kSendTooLarge, the system's error for kSendRefused
};

// Why the last press carried out pasted nothing, though clips were pending.
enum PasteStop {
  kPasteNotStopped,
  kPasteClipboardBusy,  // another program held the clipboard: the clip stays queued
  kPasteNoWindow,       // the hotkey found no window to type into: the clip stays queued
};

struct PasteReport {
  uint32_t carriedOut;  // presses carried out now (the tray then stops blinking)
  uint32_t pasted;      // clips put on the clipboard, each off the queue
  uint32_t takenBack;   // clips the application did not take, first in the queue again
  bool refused;         // the press was refused: kMaxWaitingPastes presses wait already
  PasteStop stop;
};
