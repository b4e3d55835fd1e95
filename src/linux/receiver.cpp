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
  int refusedDatagrams = 0, queueFull = 0;
  for (;;) {
    sockaddr_in from = {};
    socklen_t fromSize = sizeof from;
    ssize_t got = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: drained
    }
    size_t size = static_cast<size_t>(got);
    int32_t sender = FindSender(settings_.config->friends, ntohl(from.sin_addr.s_addr));
    if (size > kLargestDatagram ||
        AdmitIncoming(settings_, key_, intake_.get(), buffer.data(), &size, sender, WallClockMs()) != kAuthAccepted) {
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
