// Global hotkeys with XGrabKey and typed keys with XTest, on a connection of its own to
// the X server, so that the grabs' events come to this object alone.
#pragma once

#include <QObject>
#include <QTimer>
#include <map>
#include <vector>

#include "linux/desktop_keys.h"

struct _XDisplay;
class QSocketNotifier;

class X11DesktopKeys : public DesktopKeys {
  Q_OBJECT

 public:
  // Opens the display named by DISPLAY; available() tells whether that worked.
  explicit X11DesktopKeys(QObject* parent);
  ~X11DesktopKeys() override;

  bool available() const override;
  Grab grab(int id, const HotkeySpec& chord) override;
  void ungrabAll() override;
  bool typeChord(const HotkeySpec& chord) override;

 private:
  struct Grabbed {
    unsigned keycode;
    unsigned modifiers;
  };
  // Asks for every key release (XInput 2 raw events), where the server has them.
  void watchKeyReleases();
  void unlatch(unsigned keycode);
  void readEvents();
  void pollHeldKeys();
  bool keyDown(unsigned keycode) const;
  void fakeKey(unsigned keycode, bool press);

  _XDisplay* display_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  unsigned numLockMask_ = 0;
  unsigned superMask_ = 0;
  std::map<int, Grabbed> grabs_;
  // A hotkey fires once a press: its key is latched until it is released. The release
  // comes as a raw event; without XInput 2 the keyboard is polled for it instead.
  std::vector<unsigned> latched_;
  QTimer latchPoll_;
  int xiOpcode_ = -1;
};
