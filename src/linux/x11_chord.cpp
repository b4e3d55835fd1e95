#include "linux/x11_chord.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

struct KeyCodeKeysym {
  uint8_t keyCode;
  unsigned long keysym;
};

// The virtual-key codes of the key-name table that are not letters, digits or F-keys.
const KeyCodeKeysym kNamedKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},         {0x0D, XK_Return},      {0x1B, XK_Escape},
    {0x20, XK_space},     {0x21, XK_Prior},       {0x22, XK_Next},        {0x23, XK_End},
    {0x24, XK_Home},      {0x25, XK_Left},        {0x26, XK_Up},          {0x27, XK_Right},
    {0x28, XK_Down},      {0x2C, XK_Print},       {0x91, XK_Scroll_Lock}, {0x13, XK_Pause},
    {0x2D, XK_Insert},    {0x2E, XK_Delete},      {0x90, XK_Num_Lock},    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},    {0x6D, XK_KP_Subtract}, {0x6F, XK_KP_Divide},
};

}  // namespace

unsigned long KeysymForKeyCode(uint8_t keyCode) {
  if (keyCode >= 'A' && keyCode <= 'Z') return XK_a + (keyCode - 'A');
  if (keyCode >= '0' && keyCode <= '9') return XK_0 + (keyCode - '0');
  if (keyCode >= 0x70 && keyCode <= 0x87) return XK_F1 + (keyCode - 0x70);
  if (keyCode >= 0x60 && keyCode <= 0x69) return XK_KP_0 + (keyCode - 0x60);
  for (const KeyCodeKeysym& key : kNamedKeys)
    if (key.keyCode == keyCode) return key.keysym;
  return 0;
}

unsigned X11ModifierMask(uint32_t modifiers, unsigned superMask) {
  unsigned mask = 0;
  if (modifiers & kModShift) mask |= ShiftMask;
  if (modifiers & kModControl) mask |= ControlMask;
  if (modifiers & kModAlt) mask |= Mod1Mask;
  if (modifiers & kModWin) mask |= superMask;
  return mask;
}

std::vector<unsigned> LockVariants(unsigned base, unsigned numLockMask) {
  std::vector<unsigned> variants = {base, base | LockMask};
  if (numLockMask != 0 && numLockMask != LockMask && (base & numLockMask) == 0) {
    variants.push_back(base | numLockMask);
    variants.push_back(base | numLockMask | LockMask);
  }
  return variants;
}

unsigned ChordModifiers(unsigned state, unsigned numLockMask) {
  return state & (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask) &
         ~numLockMask;
}
