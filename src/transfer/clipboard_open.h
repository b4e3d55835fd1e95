// Opening the clipboard when another program may hold it for a moment, and the scope
// guards that close it and unlock global blocks on every path.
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

// The clipboard opened as OpenClipboardBounded does, closed when the guard goes.
struct OpenedClipboard {
  bool open;
  OpenedClipboard(HWND owner, DWORD maxMs) : open(OpenClipboardBounded(owner, maxMs)) {}
  ~OpenedClipboard() {
    if (open) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

// A global block locked at bytes (nullptr when it could not be), unlocked when the guard
// goes. The block itself stays its owner's.
struct LockedBlock {
  HGLOBAL block;
  void* bytes;
  explicit LockedBlock(HGLOBAL locked) : block(locked), bytes(locked ? GlobalLock(locked) : nullptr) {}
  ~LockedBlock() {
    if (bytes) GlobalUnlock(block);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
};
