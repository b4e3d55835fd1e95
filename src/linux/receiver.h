// The receiving socket: a QSocketNotifier on a UDP socket bound to the port; at each wake
// it drains every pending datagram, and each one the intake rules take goes into the
// core's pending-clip queue.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "linux/core_adapter.h"

class QSocketNotifier;

class Receiver : public QObject {
  Q_OBJECT

 public:
  Receiver(const LinuxSettings& settings, const SharedKeyUse& key, QObject* parent);
  ~Receiver() override;
  // Binds the port; false with the system's reason.
  bool start(std::string* error);

 Q_SIGNALS:
  // A clip was queued: the sender's name (empty when unknown), its text and size.
  void arrived(const QString& senderName, const QString& text, int count);
  // Datagrams were refused, each counted under its reason in the hand-over's counts.
  void refused();

 private:
  void drain();
  const LinuxSettings& settings_;
  const SharedKeyUse& key_;
  std::unique_ptr<Intake> intake_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};
