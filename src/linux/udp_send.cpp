#include "linux/udp_send.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/utf_text.h"

int SendDatagram(int fd, const LinuxSettings& settings, int32_t index, const std::vector<uint8_t>& datagram) {
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(settings.config->port));
  to.sin_addr.s_addr = htonl(settings.friendAt(index).address);
  ssize_t written =
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return written == static_cast<ssize_t>(datagram.size()) ? 0 : written < 0 ? errno : EMSGSIZE;
}

SendOutcome SendClip(int fd, const LinuxSettings& settings, const SharedKeyUse& key, int32_t index,
                     const std::string& text, ReceiptSender* receipts) {
  SendOutcome outcome;
  const Friend& f = settings.friendAt(index);
  if (f.reach != kReachSendable) {
    outcome.failure = f.reach == kReachBadAddress ? kSendBadAddress : kSendReceiveOnly;
    return outcome;
  }
  if (text.empty()) {
    outcome.failure = kSendNoText;
    return outcome;
  }
  std::vector<uint8_t> datagram;
  size_t size = 0;
  ReceiptAsk ask;
  ask.ask = receipts != nullptr;
  switch (ComposeDatagram(text, settings, key, f.address, &datagram, &size, &ask)) {
    case ComposeResult::kTooLarge:
      outcome.failure = kSendTooLarge;
      outcome.number = static_cast<uint32_t>(size);
      return outcome;
    case ComposeResult::kKeyUnusable:
      outcome.failure = kSendKeyUnusable;
      return outcome;
    case ComposeResult::kComposed:
      break;
  }
  bool own = fd < 0;
  if (own) fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int error = fd < 0 ? errno : SendDatagram(fd, settings, index, datagram);
  if (own && fd >= 0) close(fd);
  if (error != 0) {
    outcome.failure = kSendRefused;
    outcome.number = static_cast<uint32_t>(error);
    outcome.systemMessage = std::strerror(error);
    return outcome;
  }
  if (ask.ask) WaitForReceipt(receipts, settings, ask.id, index, datagram, SteadyMs());
  outcome.sent = true;
  return outcome;
}

std::string SendFailureText(const LinuxSettings& settings, int32_t index, const SendOutcome& outcome) {
  std::u16string message(outcome.systemMessage.size() + 1, u'\0');
  size_t units = Utf8ToUtf16(reinterpret_cast<const uint8_t*>(outcome.systemMessage.data()),
                             outcome.systemMessage.size(), &message[0], message.size());
  message.resize(units < message.size() ? units : message.size() - 1);
  message.push_back(u'\0');
  char16_t text[kNoticeTextSize];
  ComposeSendFailureText(text, outcome.failure, settings.friendAt(index).name, outcome.number,
                         message.data());
  size_t length = 0;
  while (text[length]) ++length;
  std::string utf8(Utf16ToUtf8(text, length, nullptr, 0), '\0');
  Utf16ToUtf8(text, length, reinterpret_cast<uint8_t*>(&utf8[0]), utf8.size());
  return utf8;
}
