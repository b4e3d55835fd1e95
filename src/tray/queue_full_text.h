// The line of the tray tip that tells the user that the queue refused clips.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes "Queue full: 12 clips refused" ("1 clip" for one) into text of size characters,
// cut to fit; an empty text when refused is 0.
void ComposeQueueFullText(char16_t* text, size_t size, uint32_t refused);
