#include "tray/notice_text.h"

#include "base/wire_text.h"
#include "config/configuration.h"
#include "tray/bounded_utf.h"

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

const char16_t* AdministratorWindowText() {
  return u"Tessaloranth cannot type into a window that runs as administrator";
}

namespace {

// The reasons other than the full queue, the ones a user can act on first.
const RefusalReason kReasonsByWeight[] = {kRefusedKeyUnusable, kRefusedWrongKey, kRefusedNoTag,
                                          kRefusedClock,       kRefusedReplay,   kRefusedStranger};

// What the tip says of a reason: in full after "N clips refused: " when it is the only
// one, short after its count in the list of several.
const char* RefusalWords(RefusalReason reason, uint32_t count, bool full) {
  switch (reason) {
    case kRefusedStranger:
      return count == 1 ? "unknown sender" : "unknown senders";
    case kRefusedNoTag:
      return full ? "sender has no SharedKey" : "no SharedKey";
    case kRefusedClock:
      return full ? "sender's clock is off" : "clock off";
    case kRefusedReplay:
      return full ? "replayed (sent twice)" : "replayed";
    case kRefusedWrongKey:
      return "wrong shared key";
    case kRefusedKeyUnusable:
      return full ? "your SharedKey is unusable" : "SharedKey unusable";
    default:
      return "";
  }
}

void ComposeQueueFullLine(BoundedText<char16_t>* line, uint32_t count) {
  AppendText(line, "Queue full: ");
  AppendUnsigned(line, count);
  AppendText(line, count == 1 ? " clip refused" : " clips refused");
}

// "2 clips refused: wrong shared key" for one reason; "Clips refused: 2 wrong shared
// key, 5 unknown senders" for several, each item whole or left out, within room units.
void ComposeReasonsLine(BoundedText<char16_t>* line, const uint32_t* refused, size_t room) {
  int reasons = 0;
  for (RefusalReason reason : kReasonsByWeight) reasons += refused[reason] != 0 ? 1 : 0;
  if (reasons == 0) return;
  char16_t itemUnits[kTipTextSize];
  if (reasons == 1) {
    for (RefusalReason reason : kReasonsByWeight) {
      if (refused[reason] == 0) continue;
      AppendUnsigned(line, refused[reason]);
      AppendText(line, refused[reason] == 1 ? " clip refused: " : " clips refused: ");
      AppendText(line, RefusalWords(reason, refused[reason], true));
    }
    if (line->length > room) StartBoundedText(line->data, line->capacity);  // whole or not at all
    return;
  }
  AppendText(line, "Clips refused: ");
  bool first = true;
  for (RefusalReason reason : kReasonsByWeight) {
    if (refused[reason] == 0) continue;
    BoundedText<char16_t> item = StartBoundedText(itemUnits, kTipTextSize);
    if (!first) AppendText(&item, ", ");
    AppendUnsigned(&item, refused[reason]);
    AppendChar(&item, u' ');
    AppendText(&item, RefusalWords(reason, refused[reason], false));
    if (line->length + item.length > room) continue;
    AppendUtf16(line, item.data, item.length);
    first = false;
  }
}

// Appends part on a line of its own; an empty part adds nothing.
void AppendLine(BoundedText<char16_t>* out, const BoundedText<char16_t>& part) {
  if (part.length == 0) return;
  if (out->length != 0) AppendChar(out, u'\n');
  AppendUtf16(out, part.data, part.length);
}

// The room a part leaves: its units and the line break before it.
size_t Taken(const BoundedText<char16_t>& part) {
  return part.length == 0 ? 0 : part.length + 1;
}

}  // namespace

void ComposeTipText(char16_t text[kTipTextSize], const TipState& state) {
  const size_t units = kTipTextSize - 1;  // a line break counts as one; the first has none
  char16_t topUnits[kTipTextSize], bottomUnits[kTipTextSize], middleUnits[kTipTextSize];
  BoundedText<char16_t> top = StartBoundedText(topUnits, kTipTextSize);
  if (state.portNotBound != 0) {
    AppendText(&top, "Nothing is received: port ");
    AppendUnsigned(&top, state.portNotBound);
    AppendText(&top, " cannot be used");
  }
  if (state.refused[kRefusedQueueFull] != 0) {
    if (top.length != 0) AppendChar(&top, u'\n');
    ComposeQueueFullLine(&top, state.refused[kRefusedQueueFull]);
  }

  // The other reasons on one line, in the room the top line leaves.
  BoundedText<char16_t> bottom = StartBoundedText(bottomUnits, kTipTextSize);
  ComposeReasonsLine(&bottom, state.refused, units - Taken(top));

  // The clips waiting and the arrival, in what is left.
  size_t used = Taken(top) + Taken(bottom);
  size_t middleRoom = used == 0 ? units : used < units ? units - used : 0;
  BoundedText<char16_t> middle = StartBoundedText(middleUnits, middleRoom + 1);
  bool arrival = state.latestArrival && state.latestArrival[0];
  if (state.clipsWaiting > 0) {
    AppendUnsigned(&middle, state.clipsWaiting);
    AppendText(&middle, state.clipsWaiting == 1 ? " clip waiting" : " clips waiting");
    if (state.pasteHotkeyText && state.pasteHotkeyText[0]) {
      AppendText(&middle, "; ");
      AppendUtf8(&middle, state.pasteHotkeyText);
      AppendText(&middle, state.clipsWaiting == 1 ? " pastes it" : " pastes the oldest");
    }
    if (arrival) AppendChar(&middle, u'\n');
  }
  if (arrival) {
    size_t length = 0;
    while (state.latestArrival[length]) ++length;
    AppendUtf16(&middle, state.latestArrival, length);  // cut between characters
  }
  while (middle.length > 0 && middle.data[middle.length - 1] == u'\n') middle.data[--middle.length] = 0;

  BoundedText<char16_t> out = StartBoundedText(text, kTipTextSize);
  AppendLine(&out, top);
  AppendLine(&out, middle);
  AppendLine(&out, bottom);
  // The line about clips sent comes last, and only whole: in what the others leave.
  size_t sendLength = 0;
  while (state.sendLine && state.sendLine[sendLength]) ++sendLength;
  if (sendLength != 0 && out.length + (out.length != 0) + sendLength < kTipTextSize) {
    if (out.length != 0) AppendChar(&out, u'\n');
    AppendUtf16(&out, state.sendLine, sendLength);
  }
  // Until the first arrival the tip reads "TessaLoranth", with a capital L: that is the
  // program's tip as its users know it, not a slip of the name.
  if (out.length == 0) AppendText(&out, "TessaLoranth");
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
