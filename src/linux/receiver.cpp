#include "linux/receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/platform_crypto.h"
#include "base/wire_text.h"

namespace {

// Room for bursts of large clips while the main thread is busy.
const int kReceiveBuffer = 4 << 20;

}  // namespace

Receiver::Receiver(const LinuxSettings& settings, const SharedKeyUse& key, QObject* parent)
    : QObject(parent), settings_(settings), key_(key), intake_(new Intake) {}

Receiver::~Receiver() {
  if (fd_ >= 0) close(fd_);
}

bool Receiver::start(std::string* error) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(settings_.config->port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    *error = "UDP port " + std::to_string(settings_.config->port) + " cannot be used: " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Receiver::drain);
  return true;
}

void Receiver::drain() {
  std::vector<uint8_t> buffer(kLargestDatagram + 1);
  bool anyRefused = false;
  for (;;) {
    sockaddr_in from = {};
    socklen_t fromSize = sizeof from;
    ssize_t got = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: drained
    }
    // No IPv4 datagram is larger: what reads as larger is not one that a sender made.
    if (static_cast<size_t>(got) > kLargestDatagram) continue;
    Reception reception = ReceiveDatagram(settings_, key_, intake_.get(), buffer.data(), static_cast<size_t>(got),
                                          ntohl(from.sin_addr.s_addr), WallClockMs());
    anyRefused = anyRefused || reception.refused;
    if (reception.queued) {
      QString name =
          reception.sender >= 0 ? QString::fromUtf8(settings_.friendAt(reception.sender).name) : QString();
      Q_EMIT arrived(name, QString::fromStdString(reception.text), static_cast<int>(reception.size));
    }
  }
  if (anyRefused) Q_EMIT refused();
}
