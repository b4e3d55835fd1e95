#include "tray/refusal_count.h"

#include <atomic>

#include "tray/bounded_text.h"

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

void ComposeTipText(char16_t* tip, size_t tipSize, const char16_t* arrivalText, uint32_t refused) {
  char16_t line[64];
  BoundedText<char16_t> lineText = StartBoundedText(line, sizeof line / sizeof line[0]);
  if (refused != 0) {
    AppendUnsigned(&lineText, refused);
    AppendText(&lineText,
               refused == 1 ? " clip from an unknown sender refused" : " clips from unknown senders refused");
  }
  size_t arrivalRoom = tipSize - 1;
  if (refused != 0 && arrivalText[0])
    arrivalRoom = lineText.length + 1 < arrivalRoom ? arrivalRoom - lineText.length - 1 : 0;
  BoundedText<char16_t> out = StartBoundedText(tip, tipSize);
  for (size_t i = 0; arrivalText[i] && i < arrivalRoom; ++i) AppendChar(&out, arrivalText[i]);
  if (refused == 0) return;
  if (out.length != 0) AppendChar(&out, u'\n');
  for (size_t i = 0; i < lineText.length; ++i) AppendChar(&out, line[i]);
}
