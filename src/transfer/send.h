// Sending the clipboard text to a friend.
#pragma once

#include <cstdint>

void SendClipboardToFriend(int32_t index, bool synthesiseCopy);
