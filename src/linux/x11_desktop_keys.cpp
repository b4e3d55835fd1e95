#include "linux/x11_desktop_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <QSocketNotifier>
#include <algorithm>

#include "linux/x11_chord.h"

namespace {

// XGrabKey reports a chord that another client holds as an asynchronous BadAccess.
bool GrabRefused = false;
int NoteGrabError(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) GrabRefused = true;
  return 0;
}

const int kLatchPollMs = 30;

}  // namespace

X11DesktopKeys::X11DesktopKeys(QObject* parent) : DesktopKeys(parent) {
  display_ = XOpenDisplay(nullptr);
  int event, error, major = 0, minor = 0;
  if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  if (!display_) return;

  // Which modifier bits hold Num Lock and Super on this keyboard.
  XModifierKeymap* map = XGetModifierMapping(display_);
  for (int modifier = 0; map && modifier < 8; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
      if (!code) continue;
      KeySym sym = XkbKeycodeToKeysym(display_, code, 0, 0);
      if (sym == XK_Num_Lock) numLockMask_ = 1u << modifier;
      if ((sym == XK_Super_L || sym == XK_Super_R) && !superMask_) superMask_ = 1u << modifier;
    }
  }
  if (map) XFreeModifiermap(map);
  if (!superMask_) superMask_ = Mod4Mask;

  watchKeyReleases();
  notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &X11DesktopKeys::readEvents);
  latchPoll_.setInterval(kLatchPollMs);
  connect(&latchPoll_, &QTimer::timeout, this, &X11DesktopKeys::pollHeldKeys);
}

X11DesktopKeys::~X11DesktopKeys() {
  if (!display_) return;
  ungrabAll();
  XCloseDisplay(display_);
}

bool X11DesktopKeys::available() const {
  return display_ != nullptr;
}

DesktopKeys::Grab X11DesktopKeys::grab(int id, const HotkeySpec& chord) {
  unsigned long keysym = KeysymForKeyCode(chord.keyCode);
  unsigned keycode = keysym ? XKeysymToKeycode(display_, keysym) : 0;
  if (!keycode) return Grab::kNoSuchKey;
  unsigned modifiers = X11ModifierMask(chord.modifiers, superMask_);
  Window root = DefaultRootWindow(display_);
  std::vector<unsigned> variants = LockVariants(modifiers, numLockMask_);

  XSync(display_, False);
  GrabRefused = false;
  XErrorHandler previous = XSetErrorHandler(NoteGrabError);
  for (unsigned variant : variants) XGrabKey(display_, keycode, variant, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display_, False);
  bool refused = GrabRefused;
  if (refused)
    for (unsigned variant : variants) XUngrabKey(display_, keycode, variant, root);
  XSync(display_, False);
  XSetErrorHandler(previous);
  if (refused) return Grab::kTaken;
  grabs_[id] = {keycode, modifiers};
  return Grab::kGrabbed;
}

void X11DesktopKeys::ungrabAll() {
  Window root = DefaultRootWindow(display_);
  for (const auto& entry : grabs_)
    for (unsigned variant : LockVariants(entry.second.modifiers, numLockMask_))
      XUngrabKey(display_, entry.second.keycode, variant, root);
  grabs_.clear();
  XFlush(display_);
}

void X11DesktopKeys::watchKeyReleases() {
  int event, error;
  // From 2.1 on, raw events reach every client that asks, whoever grabs the keyboard.
  int major = 2, minor = 2;
  if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success || (major == 2 && minor < 1)) {
    xiOpcode_ = -1;
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask = {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
}

void X11DesktopKeys::unlatch(unsigned keycode) {
  latched_.erase(std::remove(latched_.begin(), latched_.end(), keycode), latched_.end());
  if (latched_.empty()) latchPoll_.stop();
}

void X11DesktopKeys::readEvents() {
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    // A key's release, wherever the focus is, in order with the presses: a second tap
    // that follows at once is a press of its own, never taken for a repeat. (Repeats
    // make no raw events.)
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_ &&
        XGetEventData(display_, &event.xcookie)) {
      if (event.xcookie.evtype == XI_RawKeyRelease)
        unlatch(static_cast<unsigned>(static_cast<XIRawEvent*>(event.xcookie.data)->detail));
      XFreeEventData(display_, &event.xcookie);
      continue;
    }
    if (event.type != KeyPress) continue;
    // The grab made the keyboard ours until the key is released: give it back at once,
    // so that keys typed for a paste reach the focused window.
    XUngrabKeyboard(display_, CurrentTime);
    XFlush(display_);
    unsigned modifiers = ChordModifiers(event.xkey.state, numLockMask_);
    for (const auto& entry : grabs_) {
      if (entry.second.keycode != event.xkey.keycode || entry.second.modifiers != modifiers) continue;
      if (std::find(latched_.begin(), latched_.end(), event.xkey.keycode) != latched_.end()) break;
      latched_.push_back(event.xkey.keycode);
      if (xiOpcode_ < 0) latchPoll_.start();
      Q_EMIT activated(entry.first);
      break;
    }
  }
}

bool X11DesktopKeys::keyDown(unsigned keycode) const {
  char keys[32];
  XQueryKeymap(display_, keys);
  return keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8)));
}

void X11DesktopKeys::pollHeldKeys() {
  latched_.erase(std::remove_if(latched_.begin(), latched_.end(), [this](unsigned k) { return !keyDown(k); }),
                 latched_.end());
  if (latched_.empty()) latchPoll_.stop();
}

void X11DesktopKeys::fakeKey(unsigned keycode, bool press) {
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
}

bool X11DesktopKeys::typeChord(const HotkeySpec& chord) {
  unsigned long keysym = KeysymForKeyCode(chord.keyCode);
  unsigned key = keysym ? XKeysymToKeycode(display_, keysym) : 0;
  if (!key) return false;

  // The modifier keys the user holds now (Num Lock and Caps Lock are states, not held).
  std::vector<unsigned> held;
  char keys[32];
  XQueryKeymap(display_, keys);
  XModifierKeymap* map = XGetModifierMapping(display_);
  for (int modifier = 0; map && modifier < 8; ++modifier) {
    if (modifier == LockMapIndex || (1u << modifier) == numLockMask_) continue;
    for (int k = 0; k < map->max_keypermod; ++k) {
      KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
      if (code && (keys[code / 8] & (1 << (code % 8))) &&
          std::find(held.begin(), held.end(), code) == held.end())
        held.push_back(code);
    }
  }
  if (map) XFreeModifiermap(map);

  std::vector<unsigned> chordModifiers;
  const std::pair<uint32_t, KeySym> kModifierKeys[] = {
      {kModControl, XK_Control_L}, {kModShift, XK_Shift_L}, {kModAlt, XK_Alt_L}, {kModWin, XK_Super_L}};
  for (const auto& m : kModifierKeys)
    if (chord.modifiers & m.first) {
      unsigned code = XKeysymToKeycode(display_, m.second);
      if (code) chordModifiers.push_back(code);
    }

  for (unsigned code : held) fakeKey(code, false);
  for (unsigned code : chordModifiers) fakeKey(code, true);
  fakeKey(key, true);
  fakeKey(key, false);
  for (auto it = chordModifiers.rbegin(); it != chordModifiers.rend(); ++it) fakeKey(*it, false);
  for (unsigned code : held) fakeKey(code, true);
  XSync(display_, False);
  return true;
}
