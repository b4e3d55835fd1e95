// What the sender's user is told about receipts: a balloon when a friend did not confirm
// a clip, and the tip's line about the clips sent.
#pragma once

#include <cstdint>

#include "tray/notice_text.h"

// A friend who confirmed clips before in this run did not confirm this one: "Not delivered
// to NAME: no answer from ADDRESS. Is that computer on, and does its firewall let UDP port
// PORT in?" The name is UTF-8; the address in host byte order.
void ComposeNoAnswerText(char16_t text[kNoticeTextSize], const char* friendName, uint32_t address,
                         uint16_t port);
// A friend who never confirmed a clip: it may run an older version (which pastes clips
// and never confirms them) or be unreachable. Shown once until a receipt comes.
void ComposeNeverAnsweredText(char16_t text[kNoticeTextSize], const char* friendName, uint32_t address,
                              uint16_t port);

// The tip's line about sending: "Sent to NAME at HH:MM: received" for the latest
// confirmed clip (when confirmedName is not null), and how many clips were not
// confirmed in this run (when any). Empty when there is neither.
const size_t kSendLineSize = 96;
void ComposeSendLineText(char16_t text[kSendLineSize], const char* confirmedName, uint32_t hour,
                         uint32_t minute, uint32_t unconfirmed);
