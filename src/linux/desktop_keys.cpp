#include "linux/desktop_keys.h"

#include <QGuiApplication>

#include "linux/x11_desktop_keys.h"

namespace {

// A desktop without global hotkeys or typed keys (a Wayland session without XWayland):
// the commands and the tray menu still work.
class NoDesktopKeys : public DesktopKeys {
 public:
  using DesktopKeys::DesktopKeys;
  bool available() const override { return false; }
  Grab grab(int, const HotkeySpec&) override { return Grab::kUnavailable; }
  void ungrabAll() override {}
  bool typeChord(const HotkeySpec&) override { return false; }
};

}  // namespace

DesktopKeys* MakeDesktopKeys(QObject* parent) {
  if (QGuiApplication::platformName() == "xcb") {
    auto* keys = new X11DesktopKeys(parent);
    if (keys->available()) return keys;
    delete keys;
  }
  return new NoDesktopKeys(parent);
}
