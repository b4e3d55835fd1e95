#include "tray/queue_full_text.h"

#include "tray/bounded_text.h"

void ComposeQueueFullText(char16_t* text, size_t size, uint32_t refused) {
  BoundedText<char16_t> out = StartBoundedText(text, size);
  if (refused == 0) return;
  AppendText(&out, "Queue full: ");
  AppendUnsigned(&out, refused);
  AppendText(&out, refused == 1 ? " clip refused" : " clips refused");
}
