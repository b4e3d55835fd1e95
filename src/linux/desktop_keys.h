// The desktop's keyboard: global hotkeys and typed keys. The X11 implementation is the
// only one today; a Wayland one (portals) or a macOS one implements the same interface.
#pragma once

#include <QObject>
#include <QString>

#include "config/hotkey_text.h"

class DesktopKeys : public QObject {
  Q_OBJECT

 public:
  enum class Grab {
    kGrabbed,
    kTaken,      // another program holds the chord
    kNoSuchKey,  // the keyboard has no key for it
    kUnavailable,  // no global hotkeys on this desktop
  };

  using QObject::QObject;
  // Whether hotkeys can be grabbed and keys typed on this desktop.
  virtual bool available() const = 0;
  // Grabs chord globally, whatever the state of Num Lock and Caps Lock; activated(id) is
  // emitted once for each press (not for the key's auto-repeat).
  virtual Grab grab(int id, const HotkeySpec& chord) = 0;
  virtual void ungrabAll() = 0;
  // Types the chord into the focused window. Modifiers the user holds are released
  // first and pressed again after, so that the window sees the chord alone and the user's
  // keys stay as they are.
  virtual bool typeChord(const HotkeySpec& chord) = 0;

 Q_SIGNALS:
  void activated(int id);
};

// The implementation for this session: X11 when the program runs on an X display (also
// XWayland), otherwise one that grabs nothing.
DesktopKeys* MakeDesktopKeys(QObject* parent);
