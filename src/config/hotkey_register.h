// Registration of the paste hotkey and the friends' hotkeys against MainWindow.
#pragma once

#include <cstddef>
#include <cstdint>

// The paste hotkey's text as registered (cut after its key token), empty when there is
// none or it could not be had.
constexpr size_t kPasteHotkeyTextCapacity = 64;
extern char PasteHotkeyText[kPasteHotkeyTextCapacity];

// Forgets the chords registered so far (start of a new reading of the ini).
void ForgetRegisteredChords();

// Parses the hotkey text at *cursor (cutting it after the key token and advancing the
// cursor), registers it against MainWindow and returns the hotkey id it used. An empty
// text registers nothing. A text that names no key, a chord an earlier entry holds and
// one another program holds are recorded in StartupProblems; the friend then shows no
// shortcut (its hotkeyText is emptied).
uint16_t ParseHotkeySpec(char** cursor, bool isFriend, int32_t index);
