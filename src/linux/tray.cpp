#include "linux/tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <cstdio>

#include "tray/menu_text.h"

namespace {

const int kBlinkMs = 500;

QString FriendLabel(const Friend& f) {
  char label[kMenuLabelCapacity];
  size_t length = FormatFriendLabel(label, sizeof label, f.name, f.address);
  return QString::fromUtf8(label, static_cast<qsizetype>(length));
}

// An entry's text with its shortcut after a tab, which Qt's menu shows right-aligned.
QString EntryText(const QString& label, const std::string& shortcut) {
  return shortcut.empty() ? label : label + '\t' + QString::fromStdString(shortcut);
}

}  // namespace

Tray::Tray(QObject* parent) : QObject(parent) {
  normal_ = QIcon(":/icons/app.ico");
  alternate_ = QIcon(":/icons/app_alt.ico");
  menu_ = new QMenu();
  icon_ = new QSystemTrayIcon(normal_, this);
  icon_->setToolTip("Tessaloranth");
  icon_->setContextMenu(menu_);
  icon_->show();  // shown when a tray host exists now or appears later
  blinkTimer_.setInterval(kBlinkMs);
  connect(&blinkTimer_, &QTimer::timeout, this, &Tray::blink);
  connect(this, &QObject::destroyed, menu_, &QObject::deleteLater);
}

void Tray::setEntries(const LinuxSettings& settings, bool autostartOn) {
  menu_->clear();
  for (int32_t index = 0; index < settings.friendCount(); ++index) {
    const Friend& f = settings.friendAt(index);
    QAction* action = menu_->addAction(EntryText(FriendLabel(f), f.hotkeyText));
    action->setEnabled(f.reach == kReachSendable);
    connect(action, &QAction::triggered, this, [this, index] { Q_EMIT friendChosen(index); });
  }
  if (settings.friendCount() > 0) menu_->addSeparator();
  connect(menu_->addAction(EntryText(kPasteEntryLabel, PasteHotkeyTextOf(settings))), &QAction::triggered, this,
          &Tray::pasteChosen);
  menu_->addSeparator();
  autostart_ = menu_->addAction("Start when I log in");
  autostart_->setCheckable(true);
  autostart_->setChecked(autostartOn);
  connect(autostart_, &QAction::triggered, this, &Tray::autostartChosen);
  connect(menu_->addAction("About ..."), &QAction::triggered, this, &Tray::aboutChosen);
  connect(menu_->addAction("Exit"), &QAction::triggered, this, &Tray::exitChosen);
}

void Tray::setAutostartChecked(bool on) {
  if (autostart_) autostart_->setChecked(on);
}

void Tray::setTip(const QString& tip) {
  icon_->setToolTip(tip);
}

void Tray::setBlinking(bool on) {
  if (on == blinkTimer_.isActive()) return;
  if (on) {
    blinkTimer_.start();
  } else {
    blinkTimer_.stop();
    showingAlternate_ = false;
    icon_->setIcon(normal_);
  }
}

void Tray::blink() {
  showingAlternate_ = !showingAlternate_;
  icon_->setIcon(showingAlternate_ ? alternate_ : normal_);
}

void Tray::notify(const QString& text) {
  std::fprintf(stderr, "tessaloranth: %s\n", text.simplified().toUtf8().constData());
  // The desktop's notification service when it has one; otherwise the tray's balloon.
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString service = "org.freedesktop.Notifications";
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, "/org/freedesktop/Notifications", service, "Notify");
    call << QString("Tessaloranth") << uint(0) << QString("tessaloranth") << QString("Tessaloranth") << text
         << QStringList() << QVariantMap() << int(-1);
    bus.call(call, QDBus::NoBlock);
    return;
  }
  if (icon_->isSystemTrayAvailable() && icon_->supportsMessages())
    icon_->showMessage("Tessaloranth", text, QSystemTrayIcon::Information);
}
