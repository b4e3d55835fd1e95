#include "transfer/receipt_wait.h"

#include <cstdlib>
#include <cstring>

static_assert(sizeof kResendWaitsMs / sizeof kResendWaitsMs[0] == 3, "kReceiptWaitMs adds them up");

namespace {

void EndWait(ReceiptWait* wait) {
  std::free(wait->datagram);
  std::memset(wait, 0, sizeof *wait);
}

}  // namespace

bool StartReceiptWait(ReceiptWaits* waits, const uint8_t id[kRequestIdSize], int32_t friendIndex,
                      uint32_t address, uint16_t port, const uint8_t* datagram, size_t size, bool mayResend,
                      uint64_t nowMs) {
  for (ReceiptWait& wait : waits->entries) {
    if (wait.used) continue;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!copy) return false;
    std::memcpy(copy, datagram, size);
    std::memcpy(wait.id, id, kRequestIdSize);
    wait.used = true;
    wait.friendIndex = friendIndex;
    wait.address = address;
    wait.port = port;
    wait.datagram = copy;
    wait.size = size;
    wait.resends = mayResend ? 0 : kResends;
    wait.sentMs = nowMs;
    wait.dueMs = nowMs + (mayResend ? kResendWaitsMs[0] : kReceiptWaitMs);
    return true;
  }
  return false;
}

DueWait NextDueWait(ReceiptWaits* waits, uint64_t nowMs) {
  for (ReceiptWait& wait : waits->entries) {
    if (!wait.used || wait.dueMs > nowMs) continue;
    if (wait.resends < kResends) {
      ++wait.resends;
      wait.dueMs = nowMs + (wait.resends < kResends ? kResendWaitsMs[wait.resends] : kLastWaitMs);
      return DueWait{kWaitResend, wait.friendIndex, wait.datagram, wait.size};
    }
    int32_t friendIndex = wait.friendIndex;
    EndWait(&wait);
    return DueWait{kWaitGiveUp, friendIndex, nullptr, 0};
  }
  return DueWait{kWaitNothingDue, -1, nullptr, 0};
}

bool NextDueIn(const ReceiptWaits* waits, uint64_t nowMs, uint32_t* ms) {
  bool any = false;
  uint64_t soonest = 0;
  for (const ReceiptWait& wait : waits->entries) {
    if (!wait.used) continue;
    if (!any || wait.dueMs < soonest) soonest = wait.dueMs;
    any = true;
  }
  if (any) *ms = soonest > nowMs ? static_cast<uint32_t>(soonest - nowMs) : 0;
  return any;
}

Confirmation TakeReceipt(ReceiptWaits* waits, const uint8_t id[kRequestIdSize], uint32_t address,
                         uint16_t port, uint64_t nowMs) {
  for (ReceiptWait& wait : waits->entries) {
    if (!wait.used || wait.address != address || wait.port != port ||
        std::memcmp(wait.id, id, kRequestIdSize) != 0)
      continue;
    Confirmation confirmed = {wait.friendIndex, nowMs > wait.sentMs ? nowMs - wait.sentMs : 0};
    EndWait(&wait);
    return confirmed;
  }
  return Confirmation{-1, 0};
}

void ReleaseReceiptWaits(ReceiptWaits* waits) {
  for (ReceiptWait& wait : waits->entries)
    if (wait.used) EndWait(&wait);
}

void NoteConfirmed(ReceiptHistory* reach) {
  reach->confirmedOnce = true;
  reach->silenceTold = false;
}

SilenceNotice NoteUnconfirmed(ReceiptHistory* reach) {
  if (reach->confirmedOnce) return kSilenceNoAnswer;
  if (reach->silenceTold) return kSilenceQuiet;
  reach->silenceTold = true;
  return kSilenceNeverAnswered;
}
