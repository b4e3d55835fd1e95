// The pace of pasting: presses of the paste hotkey and entry wait, in order, while the
// clip of a typed Ctrl+V may still be read by the application, so that no clip replaces
// another on the clipboard before it was pasted.
#pragma once

#include <cstdint>

// How long a typed paste may hold the next one back when its clip is never read.
const uint32_t kPasteReadWaitMs = 1000;
// Presses beyond these are dropped: an auto-repeating key for a minute, say.
const uint32_t kMaxWaitingPastes = 64;

struct PastePacing {
  uint32_t waiting;   // presses not yet carried out
  uint64_t typing;    // bit i: the i-th oldest waiting press types Ctrl+V
  bool awaitingRead;  // a typed Ctrl+V's clip has not been read yet
  uint32_t typedAt;   // the tick count when it was typed
};

// A press; typesPaste when it types Ctrl+V (the hotkey) rather than only filling the
// clipboard (the menu entry). Returns false when it was dropped.
bool PressPaste(PastePacing* pacing, bool typesPaste);
// Takes the oldest waiting press when it may be carried out at tick count now: no typed
// paste waits for its read, or that wait has run out. *typesPaste tells its kind.
bool NextPaste(PastePacing* pacing, uint32_t now, bool* typesPaste);
// A Ctrl+V was typed at now: the next press waits until its clip is read.
void PasteTyped(PastePacing* pacing, uint32_t now);
// The clip was read (or is gone from the clipboard): the next press may go.
void PasteRead(PastePacing* pacing);
// Milliseconds from now until a waiting press may go; 0 when none waits or one may go.
uint32_t PasteWaitLeft(const PastePacing* pacing, uint32_t now);
