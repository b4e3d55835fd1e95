#include "tray/notice_text.h"

#include "base/wire_text.h"
#include "config/configuration.h"
#include "tray/bounded_utf.h"
#include "tray/queue_full_text.h"

namespace {

const int32_t kProblemsNamed = 3;

// 80112 as "80,112".
void AppendGrouped(BoundedText<char16_t>* text, uint32_t value) {
  if (value >= 1000) {
    AppendGrouped(text, value / 1000);
    AppendChar(text, u',');
    uint32_t rest = value % 1000;
    if (rest < 100) AppendChar(text, u'0');
    if (rest < 10) AppendChar(text, u'0');
    AppendUnsigned(text, rest);
    return;
  }
  AppendUnsigned(text, value);
}

void AppendWide(BoundedText<char16_t>* text, const char16_t* wide) {
  size_t length = 0;
  while (wide[length]) ++length;
  // System messages end with a line break; the balloon would show an empty line.
  while (length > 0 && (wide[length - 1] == u'\r' || wide[length - 1] == u'\n' || wide[length - 1] == u' ' ||
                        wide[length - 1] == u'.'))
    --length;
  for (size_t i = 0; i < length; ++i) AppendChar(text, wide[i]);
}

// The system's message and its number: "Access is denied (error 10013)".
void AppendSystemReason(BoundedText<char16_t>* text, const ConfigProblem& problem) {
  if (problem.text[0]) {
    AppendUtf8(text, problem.text);
    AppendText(text, " (");
  }
  AppendText(text, "error ");
  AppendUnsigned(text, problem.error);
  if (problem.text[0]) AppendText(text, ")");
}

const char* FriendName(const FriendTable& friends, int32_t index) {
  return index >= 0 && index < friends.count && friends.items[index].name ? friends.items[index].name : "?";
}

// "Bob's hotkey" or "HotkeyPaste".
void AppendHotkeyOwner(BoundedText<char16_t>* text, const FriendTable& friends, int32_t index) {
  if (index < 0) {
    AppendText(text, "HotkeyPaste ");
    return;
  }
  AppendUtf8(text, FriendName(friends, index));
  AppendText(text, "'s hotkey ");
}

void AppendProblem(BoundedText<char16_t>* text, const ConfigProblem& problem, const FriendTable& friends) {
  switch (problem.kind) {
    case kProblemPort:
      if (problem.text[0]) {
        AppendText(text, "Port=");
        AppendUtf8(text, problem.text);
        AppendText(text, " is not a port; using ");
      } else {
        AppendText(text, "Port is empty; using ");
      }
      AppendUnsigned(text, static_cast<uint32_t>(kDefaultPort));
      break;
    case kProblemHotkeyText:
      AppendHotkeyOwner(text, friends, problem.friendIndex);
      AppendUtf8(text, problem.text);
      AppendText(text, " is not a hotkey");
      break;
    case kProblemHotkeyTaken:
      AppendUtf8(text, problem.text);
      AppendText(text, " is taken by another program");
      break;
    case kProblemHotkeyShared:
      AppendHotkeyOwner(text, friends, problem.friendIndex);
      AppendUtf8(text, problem.text);
      if (problem.otherIndex < 0) {
        AppendText(text, " is the paste hotkey already");
      } else {
        AppendText(text, " is ");
        AppendUtf8(text, FriendName(friends, problem.otherIndex));
        AppendText(text, "'s already");
      }
      break;
    case kProblemAddress:
      AppendUtf8(text, FriendName(friends, problem.friendIndex));
      AppendText(text, "'s address ");
      AppendUtf8(text, problem.text);
      AppendText(text, " is not four numbers from 0 to 255");
      break;
    case kProblemPortBound:
      AppendText(text, "port ");
      AppendUnsigned(text, problem.number);
      AppendText(text, " cannot be used, nothing is received: ");
      AppendSystemReason(text, problem);
      break;
    case kProblemSocket:
      AppendText(text, "no socket to send with, nothing is sent: ");
      AppendSystemReason(text, problem);
      break;
    case kProblemIniUnreadable:
      AppendText(text, "cannot be read, so nothing is sent or taken: ");
      AppendSystemReason(text, problem);
      break;
    case kProblemKeyTooLong:
      AppendText(text, "SharedKey has ");
      AppendGrouped(text, problem.number);
      AppendText(text, " characters, more than ");
      AppendGrouped(text, static_cast<uint32_t>(kLongestPassphrase));
      AppendText(text, "; nothing is sent or taken");
      break;
    case kProblemKeyBlank:
      AppendText(text, "SharedKey is empty: no key");
      break;
    case kProblemNoFriends:
      AppendText(text,
                 "no friends yet. Add them with \"Edit friends\" in the Start menu folder, or in the "
                 "Tessaloranth.ini beside the program");
      break;
    case kProblemNoEncryption:
      AppendText(text, "this Windows cannot encrypt clips (AES-GCM): nothing is sent with SharedKey");
      break;
  }
}

}  // namespace

void ComposeSendFailureText(char16_t text[kNoticeTextSize], SendFailure failure, const char* friendName,
                            uint32_t number, const char16_t* systemMessage) {
  BoundedText<char16_t> out = StartBoundedText(text, kNoticeTextSize);
  if (failure == kSendReceiveOnly) {
    AppendText(&out, "Not sent: ");
    AppendUtf8(&out, friendName);
    AppendText(&out, " can only send to you (no comma after the address in Tessaloranth.ini).");
    return;
  }
  if (failure == kSendBadAddress) {
    AppendText(&out, "Not sent: ");
    AppendUtf8(&out, friendName);
    AppendText(&out, "'s address in Tessaloranth.ini is not four numbers from 0 to 255.");
    return;
  }
  AppendText(&out, "Not sent to ");
  AppendUtf8(&out, friendName);
  AppendText(&out, ": ");
  switch (failure) {
    case kSendTooLarge:
      AppendText(&out, "the text is ");
      AppendGrouped(&out, number);
      AppendText(&out, " bytes; one clip holds at most ");
      AppendGrouped(&out, kLargestDatagram);
      AppendText(&out, ".");
      break;
    case kSendNoText:
      AppendText(&out, "the clipboard holds no text.");
      break;
    case kSendClipboardBusy:
      AppendText(&out, "another program is using the clipboard. Try again.");
      break;
    case kSendNothingCopied:
      AppendText(&out, "nothing was copied. Select the text first.");
      break;
    case kSendRefused:
      if (systemMessage && systemMessage[0]) {
        AppendWide(&out, systemMessage);
      } else {
        AppendText(&out, "the system refused it (error ");
        AppendUnsigned(&out, number);
        AppendText(&out, ")");
      }
      AppendText(&out, ".");
      break;
    case kSendKeyUnusable:
      AppendText(&out, "the shared key could not be used to seal it.");
      break;
    case kSendReceiveOnly:
    case kSendBadAddress:
      break;
  }
}

bool ComposeConfigProblemsText(char16_t text[kNoticeTextSize], const ConfigProblems& problems,
                               const FriendTable& friends) {
  BoundedText<char16_t> out = StartBoundedText(text, kNoticeTextSize);
  if (problems.count <= 0) return false;
  AppendText(&out, "Tessaloranth.ini: ");
  int32_t named = problems.count < kProblemsNamed ? problems.count : kProblemsNamed;
  for (int32_t i = 0; i < named; ++i) {
    if (i > 0) AppendText(&out, "; ");
    AppendProblem(&out, problems.items[i], friends);
  }
  if (problems.count > named) {
    AppendText(&out, "; and ");
    AppendUnsigned(&out, static_cast<uint32_t>(problems.count - named));
    AppendText(&out, " more");
  }
  AppendText(&out, ".");
  return true;
}

void ComposeTipText(char16_t text[kTipTextSize], const TipState& state) {
  bool sendLine = state.sendLine && state.sendLine[0];
  char16_t refusals[64];
  BoundedText<char16_t> line = StartBoundedText(refusals, sizeof refusals / sizeof refusals[0]);
  if (state.refused != 0) {
    AppendUnsigned(&line, state.refused);
    AppendText(&line, state.refused == 1 ? " clip from an unknown sender refused"
                                         : " clips from unknown senders refused");
  }
  // The lines above the count leave it room, and the line break before it.
  size_t room = state.refused != 0 ? kTipTextSize - line.length - 1 : kTipTextSize;
  BoundedText<char16_t> out = StartBoundedText(text, room);
  bool arrival = state.latestArrival && state.latestArrival[0];
  if (state.portNotBound != 0) {
    AppendText(&out, "Nothing is received: port ");
    AppendUnsigned(&out, state.portNotBound);
    AppendText(&out, " cannot be used");
    if (arrival || state.clipsWaiting > 0 || state.queueFull != 0) AppendChar(&out, u'\n');
  }
  if (state.queueFull != 0) {
    char16_t full[64];
    ComposeQueueFullText(full, sizeof full / sizeof full[0], state.queueFull);
    for (const char16_t* c = full; *c; ++c) AppendChar(&out, *c);
    if (arrival || state.clipsWaiting > 0) AppendChar(&out, u'\n');
  }
  if (state.clipsWaiting > 0) {
    AppendUnsigned(&out, state.clipsWaiting);
    AppendText(&out, state.clipsWaiting == 1 ? " clip waiting" : " clips waiting");
    if (state.pasteHotkeyText && state.pasteHotkeyText[0]) {
      AppendText(&out, "; ");
      AppendUtf8(&out, state.pasteHotkeyText);
      AppendText(&out, state.clipsWaiting == 1 ? " pastes it" : " pastes the oldest");
    }
    if (arrival) AppendChar(&out, u'\n');
  }
  if (arrival) {
    size_t length = 0;
    while (state.latestArrival[length]) ++length;
    AppendUtf16(&out, state.latestArrival, length);  // cut between characters
  } else if (state.clipsWaiting == 0 && state.refused == 0 && state.queueFull == 0 &&
             state.portNotBound == 0 && !sendLine) {
    // Until the first arrival the tip reads "TessaLoranth", with a capital L: that is the
    // program's tip as its users know it, not a slip of the name.
    AppendText(&out, "TessaLoranth");
  }
  out.capacity = kTipTextSize;
  if (state.refused != 0) {
    if (out.length != 0) AppendChar(&out, u'\n');
    AppendUtf16(&out, refusals, line.length);
  }
  if (!sendLine) return;
  size_t length = 0;
  while (state.sendLine[length]) ++length;
  // Last, and only whole: what the lines above leave.
  if (out.length + (out.length != 0) + length >= kTipTextSize) return;
  if (out.length != 0) AppendChar(&out, u'\n');
  AppendUtf16(&out, state.sendLine, length);
}

namespace {

void ComposeFixedText(char16_t text[kNoticeTextSize], const char* words) {
  BoundedText<char16_t> out = StartBoundedText(text, kNoticeTextSize);
  AppendText(&out, words);
}

}  // namespace

void ComposeClipNotTakenText(char16_t text[kNoticeTextSize]) {
  ComposeFixedText(text,
                   "Not pasted: the application did not take the clip in time. It is first in line again.");
}

void ComposePastesRefusedText(char16_t text[kNoticeTextSize], uint32_t waiting) {
  BoundedText<char16_t> out = StartBoundedText(text, kNoticeTextSize);
  AppendText(&out, "Paste refused: ");
  AppendUnsigned(&out, waiting);
  AppendText(&out, " pastes are already waiting for the application");
}

void ComposeNoPasteWindowText(char16_t text[kNoticeTextSize]) {
  ComposeFixedText(text, "Not pasted: there is no window to paste into. The clip stays in line.");
}

void ComposePasteClipboardBusyText(char16_t text[kNoticeTextSize]) {
  ComposeFixedText(text, "Not pasted: another program is using the clipboard. The clip stays in line.");
}
