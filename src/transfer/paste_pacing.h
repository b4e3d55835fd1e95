// The pace of pasting: presses of the paste hotkey and entry wait, in order, while the
// clip of a typed Ctrl+V may still be read by the application it was typed into, so that
// no clip replaces another on the clipboard before it was pasted. Only that
// application's read counts: another program reading the clipboard meanwhile (a
// clipboard viewer) reads for itself.
#pragma once

#include <cstdint>

// How long a typed paste may hold the next one back when its clip is never read; then
// the clip goes back to the head of the queue.
const uint32_t kPasteReadWaitMs = 1000;
// Presses beyond these are refused (and the user told): an auto-repeating key for a
// minute, say.
const uint32_t kMaxWaitingPastes = 64;
// The processes a typed Ctrl+V may reach: the foreground window's and the focused
// window's (they differ when one process hosts another's window).
const uint32_t kPasteTargets = 2;

struct PastePacing {
  uint32_t waiting;                // presses not yet carried out
  uint64_t typing;                 // bit i: the i-th oldest waiting press types Ctrl+V
  bool awaitingRead;               // a typed Ctrl+V's clip has not been read yet
  uint32_t typedAt;                // the tick count when it was typed
  uint32_t target[kPasteTargets];  // the processes it was typed into; 0 for none
};

// A press; typesPaste when it types Ctrl+V (the hotkey) rather than only filling the
// clipboard (the menu entry). Returns false when it was refused: too many wait.
bool PressPaste(PastePacing* pacing, bool typesPaste);
// Once, when the awaited read has not come within kPasteReadWaitMs of the Ctrl+V: the
// wait ends, and the caller takes its clip back.
bool ReadWaitRanOut(PastePacing* pacing, uint32_t now);
// Takes the oldest waiting press when it may be carried out: no typed paste waits for
// its read. *typesPaste tells its kind.
bool NextPaste(PastePacing* pacing, bool* typesPaste);
// A Ctrl+V is about to be typed at now into the target processes (0 for none): from
// here on its clip waits for their read. Called before the keys go out, so that a read
// that comes at once is already that of this paste.
void PasteTyped(PastePacing* pacing, uint32_t now, const uint32_t target[kPasteTargets]);
// Who asked the clipboard's owner for the clip.
enum ClipReader {
  kReaderServed,     // no read is awaited, or the reader is unknown: render, the wait is over
  kReaderTarget,     // the application the Ctrl+V went to: render, the wait is over
  kReaderBystander,  // another process: it is given nothing, and the wait goes on
};
// Classifies a read by process reader (0 when the system names none) and, when it ends
// the wait, ends it.
ClipReader ReadBy(PastePacing* pacing, uint32_t reader);
// The clip left the clipboard (another program took it over): the wait ends. Returns
// whether one was awaited, so that the caller takes the clip back.
bool ClipGoneUnread(PastePacing* pacing);
// Milliseconds from now until the awaited read's wait runs out; 0 when none is awaited
// or it has run out.
uint32_t PasteWaitLeft(const PastePacing* pacing, uint32_t now);
