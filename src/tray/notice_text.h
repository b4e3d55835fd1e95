// The texts the program shows of its own accord: a send that did not happen, the
// problems found in the ini at start-up, and the tray tip.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/refusal_reason.h"
#include "config/config_problems.h"
#include "config/friend_table.h"
#include "tray/bounded_text.h"

constexpr size_t kNoticeTextSize = 256;  // a balloon's text: 255 characters and the NUL
constexpr size_t kTipTextSize = 128;     // the tray tip: 127 characters and the NUL

enum SendFailure {
  kSendTooLarge,       // number: the datagram's bytes (more than one datagram holds)
  kSendNoText,         // the clipboard holds no text (or an empty block)
  kSendClipboardBusy,  // another program keeps the clipboard open
  kSendReceiveOnly,    // the friend has no send socket: no comma after its address
  kSendNothingCopied,  // Ctrl+C was typed and the clipboard did not change
  kSendRefused,        // the system refused the datagram: systemMessage says why
  kSendKeyUnusable,    // a shared key is configured and could not be used to seal it
  kSendBadAddress,     // the friend's address in the ini is not four numbers of 0 to 255
};

// "Not sent to NAME: ..." for the failure; the name is UTF-8, shown whole or cut between
// characters. number is the datagram's size for kSendTooLarge
// and the system's error for kSendRefused, whose systemMessage (its trailing line breaks
// and full stop dropped) says why; without one the error number is named.
void ComposeSendFailureText(char16_t text[kNoticeTextSize], SendFailure failure, const char* friendName,
                            uint32_t number, const char16_t* systemMessage);

// "Tessaloranth.ini: " and the first few problems, "and N more" for the rest. Friends'
// names come from friends; names and the offending texts are UTF-8. Returns false (text empty) when there is
// none.
bool ComposeConfigProblemsText(char16_t text[kNoticeTextSize], const ConfigProblems& problems,
                               const FriendTable& friends);

// "Tessaloranth cannot type into a window that runs as administrator": a hotkey pressed
// over such a window, where the keys it would type are dropped without a word.
const char16_t* AdministratorWindowText();

// What the tray tip shows. New facts for the tip become fields here.
struct TipState {
  const char16_t* latestArrival;               // the latest arrival's text; empty before the first
  uint32_t clipsWaiting;                       // clips received and not yet pasted
  const char* pasteHotkeyText;                 // the paste hotkey as configured; empty when none
  uint32_t refused[kRefusalReasonCount] = {};  // clips refused, by reason
  uint32_t portNotBound = 0;                   // the port that could not be bound: nothing is received
  const char16_t* sendLine = nullptr;          // about the clips sent (receipt_text), last; null for none
};

// When the port could not be bound, a first line saying that nothing is received. While
// the queue refuses clips, the line that says so ("Queue full: 12 clips refused", next,
// so that no cut takes it); how many clips wait (when any) and the latest arrival's text,
// cut to the room left between characters; then on the last line the other reasons clips
// were refused for ("2 clips refused: wrong shared key"; several as a list, key problems
// first), the arrival giving way to them; the program's name when there is nothing of
// these. At most the tip's 127 units.
void ComposeTipText(char16_t text[kTipTextSize], const TipState& state);

// What a paste did not do, one balloon each; the clip is never lost by them.
// The application the Ctrl+V went to did not take the clip in time: it is first in line again.
void ComposeClipNotTakenText(char16_t text[kNoticeTextSize]);
// A press refused because waiting presses (as many as the pace keeps) fill the line.
void ComposePastesRefusedText(char16_t text[kNoticeTextSize], uint32_t waiting);
// The paste hotkey found no window to type Ctrl+V into: nothing was taken.
void ComposeNoPasteWindowText(char16_t text[kNoticeTextSize]);
// Another program held the clipboard: nothing was taken.
void ComposePasteClipboardBusyText(char16_t text[kNoticeTextSize]);
