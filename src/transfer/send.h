// Sending the clipboard text to a friend.
#pragma once

#include <cstdint>

#include "transfer/transfer_report.h"

// Sends the clipboard's text to friend index; with synthesiseCopy it first types Ctrl+C
// and sends only what that copy put on the clipboard. Returns what happened.
SendReport SendClipboardToFriend(int32_t index, bool synthesiseCopy);
