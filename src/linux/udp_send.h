// Sending a clip: the datagram to a friend's address at the configured port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linux/core_adapter.h"
#include "tray/notice_text.h"

struct SendOutcome {
  bool sent = false;
  SendFailure failure = kSendNoText;  // when not sent
  uint32_t number = 0;                // the datagram's size (too large) or errno (refused)
  std::string systemMessage;          // with kSendRefused
};

// Sends text (UTF-8) to friend index from socket fd (-1: a socket of its own for this
// one send). With receipts the datagram asks for a receipt, which fd must be able to
// read, and waits for it there.
SendOutcome SendClip(int fd, const LinuxSettings& settings, const SharedKeyUse& key, int32_t index,
                     const std::string& text, ReceiptSender* receipts = nullptr);
// Sends datagram to friend index's address and the configured port from socket fd; 0, or
// the system's error.
int SendDatagram(int fd, const LinuxSettings& settings, int32_t index, const std::vector<uint8_t>& datagram);

// "Not sent to NAME: ..." in UTF-8.
std::string SendFailureText(const LinuxSettings& settings, int32_t index, const SendOutcome& outcome);
