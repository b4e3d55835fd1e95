// Pasting the oldest received clip.
#pragma once

#include <windows.h>

// A press of the paste hotkey (synthesisePaste: types Ctrl+V) or of the menu entry. It
// is carried out at once, or, while the clip of a typed paste may still be read by the
// application, after that read (at most about a second later), in the order of presses.
void PasteFromNetwork(bool synthesisePaste);

// The main window's answer, as the clipboard's owner, to WM_RENDERFORMAT,
// WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD: the pasted clip is rendered when an
// application asks for it, which is also how the paste learns that it was read.
void AnswerClipboardOwnerMessage(UINT message, WPARAM format);
