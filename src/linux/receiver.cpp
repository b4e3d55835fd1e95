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
#include "base/received_clip.h"
#include "base/wire_text.h"
#include "transfer/clip_queue.h"

namespace {

// The core's queue calls back without a context; the receiver runs on the main thread,
// so these note what happened for drain() to report after the call.
bool ClipQueued = false;
bool ClipRefused = false;
void NoteQueued(const uint8_t*, int32_t) {
  ClipQueued = true;
}
void NoteRefused() {
  ClipRefused = true;
}

// Room for bursts of large clips while the main thread is busy.
const int kReceiveBuffer = 4 << 20;

}  // namespace

Receiver::Receiver(const LinuxSettings& settings, const SharedKeyUse& key, QObject* parent)
    : QObject(parent), settings_(settings), key_(key), intake_(new Intake) {}

Receiver::~Receiver() {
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
  intake_->seen.startedMs = WallClockMs();
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Receiver::drain);
  return true;
}

void Receiver::drain() {
  std::vector<uint8_t> buffer(kLargestDatagram + 1);
  int refusedDatagrams = 0, queueFull = 0;
  for (;;) {
    sockaddr_in from = {};
    uint32_t arrival = 0;
    ssize_t got = ReadWithArrival(fd_, buffer.data(), buffer.size(), &from, &arrival);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: drained
    }
    size_t size = static_cast<size_t>(got);
    int32_t sender = FindSender(settings_.config->friends, ntohl(from.sin_addr.s_addr));
    if (size > kLargestDatagram || AdmitIncoming(settings_, key_, intake_.get(), buffer.data(), &size, sender,
                                                 arrival, WallClockMs()) != kAuthAccepted) {
      ++refusedDatagrams;
      continue;
    }
    uint8_t* clip = NewReceivedClip(static_cast<uint32_t>(size));
    if (!clip) continue;  // no memory: this clip is lost, not the program
    std::memcpy(clip, buffer.data(), size);
    SetClipCount(clip, static_cast<uint32_t>(size));
    QString text = QString::fromStdString(ClipText(clip, size, settings_.codePageName));
    ClipQueued = ClipRefused = false;
    QueueAndAnnounceClip(clip, sender, NoteQueued, NoteRefused);  // the clip is the queue's now
    if (ClipRefused) ++queueFull;
    if (ClipQueued) {
      QString name = sender >= 0 ? QString::fromUtf8(settings_.friendAt(sender).name) : QString();
      Q_EMIT arrived(name, text, static_cast<int>(size));
    }
  }
  if (refusedDatagrams || queueFull) Q_EMIT refused(refusedDatagrams, queueFull);
}
