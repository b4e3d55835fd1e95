// The tray icon, its menu, its blinking and the desktop notifications. Without a tray
// (a desktop with no XEmbed or StatusNotifier host) the icon stays hidden and the
// notifications still go out.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include "linux/core_adapter.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

class Tray : public QObject {
  Q_OBJECT

 public:
  explicit Tray(QObject* parent);
  // The entries: each friend "=> Name (a.b.c.d)" with its hotkey (greyed when it can only
  // send to you), "<= Paste from Network" with the paste hotkey, "Start when I log in",
  // About and Exit.
  void setEntries(const LinuxSettings& settings, bool autostartOn);
  void setAutostartChecked(bool on);
  void setTip(const QString& tip);
  // Blinks the icon while clips wait.
  void setBlinking(bool on);
  // A desktop notification (also written to standard error, one line).
  void notify(const QString& text);
  QMenu* menu() const { return menu_; }

 Q_SIGNALS:
  void friendChosen(int index);
  void pasteChosen();
  void autostartChosen(bool on);
  void aboutChosen();
  void exitChosen();

 private:
  void blink();
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* autostart_ = nullptr;
  QIcon normal_, alternate_;
  QTimer blinkTimer_;
  bool showingAlternate_ = false;
};
