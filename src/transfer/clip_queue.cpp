// Placeholder until the queue lands.
#include "transfer/clip_queue.h"

PendingClipQueue PendingClips = {};
void ReleasePendingClips() {}
