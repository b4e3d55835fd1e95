// The clipboard forms of a received clip: CF_TEXT must end with a NUL, and a payload
// from the network need not hold one; a clip that carries its text in UTF-8 is pasted
// as Unicode text.
#pragma once

#include <cstdint>

// Bytes of the CF_TEXT block: the ANSI text and its NUL when a well-formed extension
// follows the NUL; otherwise the count when the payload holds a NUL (sent unchanged,
// bytes after the NUL included), or the count plus one for the NUL appended.
uint32_t ClipboardTextSize(const uint8_t* clip);
// Fills a block of ClipboardTextSize(clip) bytes.
void CopyClipboardText(uint8_t* block, const uint8_t* clip);
