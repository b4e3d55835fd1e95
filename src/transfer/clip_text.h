// The clipboard form of a received clip: CF_TEXT must end with a NUL, and a payload
// from the network need not hold one.
#pragma once

#include <cstdint>

// Bytes of the clipboard block: the count when the payload holds a NUL (sent unchanged,
// bytes after the NUL included), otherwise the count plus one for the NUL appended.
uint32_t ClipboardTextSize(const uint8_t* clip);
// Fills a block of ClipboardTextSize(clip) bytes.
void CopyClipboardText(uint8_t* block, const uint8_t* clip);
