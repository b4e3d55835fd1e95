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
  delete notifier_;  // before its socket goes
  if (fd_ >= 0) close(fd_);
}

namespace {

// recvfrom, and the destination address of the datagram's IP header (IP_PKTINFO), 0 when
// the system did not say.
ssize_t ReadWithArrival(int fd, uint8_t* buffer, size_t size, sockaddr_in* from, uint32_t* arrival) {
  iovec data = {buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr message = {};
  message.msg_name = from;
  message.msg_namelen = sizeof *from;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = recvmsg(fd, &message, 0);
  *arrival = 0;
  if (got < 0) return got;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    std::memcpy(&info, CMSG_DATA(header), sizeof info);
    *arrival = ntohl(info.ipi_addr.s_addr);
  }
  return got;
}

}  // namespace

bool Receiver::start(std::string* error) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(settings_.config->port));
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    *error =
        "UDP port " + std::to_string(settings_.config->port) + " cannot be used: " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  }
  // Each datagram's destination address, which a keyed datagram's recipient record must
  // name; nothing taken before this start is remembered, so nothing stamped before it is taken.
  int on = 1;
  setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  StartIntake(intake_.get(), WallClockMs(), SteadyMs());
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Receiver::drain);
  return true;
}

void Receiver::drain() {
  std::vector<uint8_t> buffer(kLargestDatagram + 1);
  bool anyRefused = false;
  for (;;) {
    sockaddr_in from = {};
    uint32_t arrival = 0;
    ssize_t got = ReadWithArrival(fd_, buffer.data(), buffer.size(), &from, &arrival);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: drained
    }
    // No IPv4 datagram is larger: what reads as larger is not one that a sender made.
    if (static_cast<size_t>(got) > kLargestDatagram) continue;
    DatagramSource source = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), arrival};
    Reception reception = ReceiveDatagram(settings_, key_, intake_.get(), buffer.data(),
                                          static_cast<size_t>(got), source, WallClockMs(), SteadyMs());
    anyRefused = anyRefused || reception.refused;
    // The receipt goes back from this socket to the request's source: the sender's send
    // socket. A receipt that cannot go now is not kept: a resend asks again.
    if (!reception.receipt.empty())
      sendto(fd_, reception.receipt.data(), reception.receipt.size(), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&from), sizeof from);
    if (reception.queued) {
      QString name =
          reception.sender >= 0 ? QString::fromUtf8(settings_.friendAt(reception.sender).name) : QString();
      Q_EMIT arrived(name, QString::fromStdString(reception.text), static_cast<int>(reception.size));
    }
  }
  if (anyRefused) Q_EMIT refused();
}
