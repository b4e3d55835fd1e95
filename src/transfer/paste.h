// Pasting the oldest received clip.
#pragma once

#include <windows.h>

#include "transfer/transfer_report.h"

// A press of the paste hotkey (synthesisePaste: types Ctrl+V) or of the menu entry. It
// is carried out at once, or, while the clip of a typed paste may still be read by the
// application, after that read (at most about a second later), in the order of presses.
PasteReport PasteFromNetwork(bool synthesisePaste);
// The main window's answer to its IDT_PASTE timer: the wait for a read has run out, the
// read came and the next press may go, or a clip went back to the queue.
PasteReport ContinuePastes();

// The main window's answer, as the clipboard's owner, to WM_RENDERFORMAT,
// WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD: the pasted clip is rendered when an
// application asks for it, which is also how the paste learns that it was read.
// A clip taken off the clipboard unread by another program goes back to the queue, and
// the next ContinuePastes reports it.
void AnswerClipboardOwnerMessage(UINT message, WPARAM format);

// The process that has the clipboard open while it asks for a render: that of the window
// it opened the clipboard with, 0 when it named none. Tests replace it: under Wine every
// reader of a test is in the test's own process.
extern DWORD (*ClipboardReaderProcess)();
