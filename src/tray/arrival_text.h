// The text that announces an arrival: both the balloon text and the tray tip.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t kArrivalTextSize = 300;  // characters, the terminating NUL included

// Writes the text for a clip from the friend called senderName (UTF-8), or from an
// unknown sender when senderName is nullptr. The preview shows the first 40 characters
// of the clip's text: its UTF-8 record when it carries one, otherwise its ANSI text up
// to the first NUL (never beyond the count) in the system's code page. The count shown
// is the datagram's. The whole is cut to 299 units, never inside a character.
void ComposeArrivalText(char16_t text[kArrivalTextSize], const char* senderName, const uint8_t* clip);

// Copies text into a field of fieldSize units, cut to fieldSize - 1 at most (never inside
// a surrogate pair) and terminated.
void CopyCutText(char16_t* field, size_t fieldSize, const char16_t* text);
