// The ini's chords on X11: a key name's virtual-key code becomes a keysym, the
// modifiers X11's masks (WIN is the Super key), and a grab covers every state of
// Num Lock and Caps Lock so that the chord works whichever of them is on.
#pragma once

#include <cstdint>
#include <vector>

#include "config/hotkey_text.h"

// The keysym of a virtual-key code of the key-name table (letters, digits, F1-F24,
// keypad, editing and navigation keys), or 0 when it names none.
unsigned long KeysymForKeyCode(uint8_t keyCode);

// The X11 masks of kMod* flags; superMask is the modifier that holds Super on this
// keyboard (Mod4 on common layouts).
unsigned X11ModifierMask(uint32_t modifiers, unsigned superMask);

// The masks a grab of base must cover: with and without Caps Lock (LockMask) and
// Num Lock (numLockMask; 0 when the keyboard has none). No duplicates.
std::vector<unsigned> LockVariants(unsigned base, unsigned numLockMask);

// The modifiers of a key event that a chord is compared with: the state without
// Caps Lock, Num Lock and the mouse buttons.
unsigned ChordModifiers(unsigned state, unsigned numLockMask);
