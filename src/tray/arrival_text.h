// The text that announces an arrival: both the balloon text and the tray tip.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t kArrivalTextSize = 300;  // characters, the terminating NUL included

// Writes the text for a clip from the friend called senderName, or from an unknown
// sender when senderName is nullptr. Bytes of the name and of the clip become the
// characters of the same value (no code page). The preview shows at most 40 bytes of
// the clip, up to its first NUL and never beyond its count; the whole is cut to 299.
void ComposeArrivalText(char16_t text[kArrivalTextSize], const char* senderName, const uint8_t* clip);

// Copies text into a field of fieldSize characters, cut to fieldSize - 1 and terminated.
void CopyCutText(char16_t* field, size_t fieldSize, const char16_t* text);
