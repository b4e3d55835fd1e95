#include "tray/refusal_count.h"

#include <atomic>

namespace {

std::atomic<uint32_t> RefusedCount(0);
std::atomic<bool> ShowRequested(false);  // asked, and the main thread has not yet taken the count

}  // namespace

void CountRefusal(RequestRefusalShow request) {
  RefusedCount.fetch_add(1);
  if (!ShowRequested.exchange(true) && !request()) ShowRequested.store(false);
}

// Clearing the request before reading the count: a refusal counted after the read finds
// the request cleared and asks again, so no count stays unshown.
uint32_t TakeRefusalCount() {
  ShowRequested.store(false);
  return RefusedCount.load();
}
