#include "tray/notice_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string SendFailure(SendFailure failure, const char* name, uint32_t number = 0,
                           const char16_t* message = nullptr) {
  char16_t text[kNoticeTextSize];
  ComposeSendFailureText(text, failure, name, number, message);
  return text;
}

TEST(NoticeText, EverySendFailureSaysWhatHappened) {
  struct Case {
    enum SendFailure failure;
    uint32_t number;
    const char16_t* message;
    const char16_t* text;
  } const kCases[] = {
      {kSendTooLarge, 80112, nullptr,
       u"Not sent to Bob: the text is 80,112 bytes; one clip holds at most 65,507."},
      {kSendTooLarge, 1000000007, nullptr,
       u"Not sent to Bob: the text is 1,000,000,007 bytes; one clip holds at most 65,507."},
      {kSendNoText, 0, nullptr, u"Not sent to Bob: the clipboard holds no text."},
      {kSendClipboardBusy, 0, nullptr,
       u"Not sent to Bob: another program is using the clipboard. Try again."},
      {kSendNothingCopied, 0, nullptr, u"Not sent to Bob: nothing was copied. Select the text first."},
      {kSendReceiveOnly, 0, nullptr,
       u"Not sent: Bob can only send to you (no comma after the address in Tessaloranth.ini)."},
      {kSendBadAddress, 0, nullptr,
       u"Not sent: Bob's address in Tessaloranth.ini is not four numbers from 0 to 255."},
      // The system's message ends with a full stop and a line break.
      {kSendRefused, 10051, u"A socket operation was attempted to an unreachable network.\r\n",
       u"Not sent to Bob: A socket operation was attempted to an unreachable network."},
      {kSendRefused, 10013, u"", u"Not sent to Bob: the system refused it (error 10013)."},
      {kSendKeyUnusable, 0, nullptr, u"Not sent to Bob: the shared key could not be used to seal it."},
  };
  for (const Case& c : kCases) EXPECT_EQ(SendFailure(c.failure, "Bob", c.number, c.message), c.text);
}

// Names are UTF-8: shown whole in any script, an ill-formed byte as U+FFFD, and a name
// too long for the balloon is cut between characters.
TEST(NoticeText, NamesShowWholeAndAreCutBetweenCharacters) {
  struct Case {
    const char* name;
    const char16_t* text;
  } const kCases[] = {
      {"Tom & Jerry", u"Not sent to Tom & Jerry: the clipboard holds no text."},
      {"Ren\xC3\xA9 \xE6\x9D\x8E \xF0\x9F\x98\x80",
       u"Not sent to Ren\u00E9 \u674E \U0001F600: the clipboard holds no text."},
      {"Ren\xE9", u"Not sent to Ren\uFFFD: the clipboard holds no text."},
  };
  for (const Case& c : kCases) EXPECT_EQ(SendFailure(kSendNoText, c.name), c.text) << c.name;
  std::string longName(400, 'n');
  std::u16string text = SendFailure(kSendNoText, longName.c_str());
  EXPECT_EQ(text.size(), kNoticeTextSize - 1);
  EXPECT_EQ(text.substr(0, 14), u"Not sent to nn");
  // "Not sent to " leaves an odd number of units: the last pair does not fit.
  std::string faces;
  for (int i = 0; i < 200; ++i) faces += "\xF0\x9F\x98\x80";
  text = SendFailure(kSendNoText, faces.c_str());
  EXPECT_EQ(text.size(), kNoticeTextSize - 2);
  EXPECT_EQ(text.substr(text.size() - 2), u"\U0001F600");
}

// A table of three friends for the problems' names.
struct ProblemsFixture {
  char names[3][8] = {"Bob", "Carol", "Dave"};
  char empty[1] = "";
  Friend records[3];
  FriendTable table;
  ProblemsFixture() {
    for (int i = 0; i < 3; ++i) records[i] = Friend{names[i], empty, 0, 0, kReachSendable, HotkeySpec{0, 0}};
    table = FriendTable{3, 3, records};
  }
};

std::u16string ProblemsText(const ConfigProblems& problems) {
  ProblemsFixture friends;
  char16_t text[kNoticeTextSize];
  bool any = ComposeConfigProblemsText(text, problems, friends.table);
  EXPECT_EQ(any, text[0] != 0);
  return text;
}

TEST(NoticeText, EachConfigurationProblemIsNamed) {
  struct Case {
    ConfigProblemKind kind;
    int32_t friendIndex, otherIndex;
    const char* text;
    const char16_t* expected;
  } const kCases[] = {
      {kProblemPort, -1, -1, "70000", u"Tessaloranth.ini: Port=70000 is not a port; using 17891."},
      {kProblemPort, -1, -1, "", u"Tessaloranth.ini: Port is empty; using 17891."},
      {kProblemHotkeyText, 0, -1, "CTRL+ALT+FOO",
       u"Tessaloranth.ini: Bob's hotkey CTRL+ALT+FOO is not a hotkey."},
      {kProblemHotkeyText, -1, -1, "ctrl+alt+f5",
       u"Tessaloranth.ini: HotkeyPaste ctrl+alt+f5 is not a hotkey."},
      {kProblemHotkeyTaken, 1, -1, "CTRL+ALT+F5",
       u"Tessaloranth.ini: CTRL+ALT+F5 is taken by another program."},
      {kProblemHotkeyShared, 2, 0, "CTRL+F1", u"Tessaloranth.ini: Dave's hotkey CTRL+F1 is Bob's already."},
      {kProblemHotkeyShared, 1, -1, "WIN+INS",
       u"Tessaloranth.ini: Carol's hotkey WIN+INS is the paste hotkey already."},
      {kProblemAddress, 1, -1, "10.0.0.9:17891,CTRL+F2",
       u"Tessaloranth.ini: Carol's address 10.0.0.9:17891 is not four numbers from 0 to 255."},
      {kProblemKeyBlank, -1, -1, "", u"Tessaloranth.ini: SharedKey is empty: no key."},
      {kProblemNoFriends, -1, -1, "",
       u"Tessaloranth.ini: no friends yet. Add them with \"Edit friends\" in the Start menu folder, or in "
       u"the "
       u"Tessaloranth.ini beside the program."},
  };
  for (const Case& c : kCases) {
    ConfigProblems problems = {0, {}};
    AddConfigProblem(&problems, c.kind, c.friendIndex, c.otherIndex, c.text);
    EXPECT_EQ(ProblemsText(problems), c.expected) << c.text;
  }
}

// The problems of the program rather than of an entry: the port, the socket, the file
// and the passphrase, with the system's message and number where there is one.
TEST(NoticeText, SystemProblemsNameTheReason) {
  struct Case {
    ConfigProblemKind kind;
    uint32_t number, error;
    const char* message;
    const char16_t* expected;
  } const kCases[] = {
      {kProblemPortBound, 17891, 10048, "Only one usage of each socket address is normally permitted",
       u"Tessaloranth.ini: port 17891 cannot be used, nothing is received: Only one usage of each socket "
       u"address is normally permitted (error 10048)."},
      {kProblemPortBound, 5000, 10013, "",
       u"Tessaloranth.ini: port 5000 cannot be used, nothing is received: "
       u"error 10013."},
      {kProblemSocket, 0, 10055, "No buffer space",
       u"Tessaloranth.ini: no socket to send with, nothing is "
       u"sent: No buffer space (error 10055)."},
      {kProblemIniUnreadable, 0, 32, "In use",
       u"Tessaloranth.ini: cannot be read, so nothing is sent or taken: In use (error 32)."},
      {kProblemKeyTooLong, 2048, 0, "",
       u"Tessaloranth.ini: SharedKey has 2,048 characters, more than 1,024; nothing is sent or taken."},
  };
  for (const Case& c : kCases) {
    ConfigProblems problems = {0, {}};
    AddSystemProblem(&problems, c.kind, c.number, c.error, c.message);
    EXPECT_EQ(ProblemsText(problems), c.expected) << c.kind;
  }
}

TEST(NoticeText, TheFirstFewProblemsThenHowManyMore) {
  ConfigProblems problems = {0, {}};
  EXPECT_EQ(ProblemsText(problems), u"") << "a clean ini shows nothing";
  AddConfigProblem(&problems, kProblemHotkeyText, 0, -1, "CTRL+ALT+FOO");
  AddConfigProblem(&problems, kProblemHotkeyTaken, 1, -1, "CTRL+ALT+F5");
  EXPECT_EQ(ProblemsText(problems),
            u"Tessaloranth.ini: Bob's hotkey CTRL+ALT+FOO is not a hotkey; CTRL+ALT+F5 is taken by another "
            u"program.");
  for (int i = 0; i < 20; ++i) AddConfigProblem(&problems, kProblemAddress, 2, -1, "fileserver");
  EXPECT_EQ(problems.count, 22);
  EXPECT_EQ(ProblemsText(problems),
            u"Tessaloranth.ini: Bob's hotkey CTRL+ALT+FOO is not a hotkey; CTRL+ALT+F5 is taken by another "
            u"program; Dave's address fileserver is not four numbers from 0 to 255; and 19 more.");
  std::string longText(200, 'x');
  problems = ConfigProblems{0, {}};
  AddConfigProblem(&problems, kProblemHotkeyText, 0, -1, longText.c_str());
  EXPECT_EQ(std::char_traits<char>::length(problems.items[0].text), kProblemTextCapacity - 1);
  // A long text in UTF-8 keeps whole characters: 47 of two bytes, not half a 48th.
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
  AddConfigProblem(&problems, kProblemHotkeyText, 0, -1, accents.c_str());
  EXPECT_EQ(std::string(problems.items[1].text), accents.substr(0, 94));
}

TEST(NoticeText, TipCountsTheWaitingClipsBeforeTheLatestArrival) {
  struct Case {
    const char16_t* arrival;
    uint32_t waiting;
    const char* paste;
    const char16_t* tip;
  } const kCases[] = {
      {u"", 0, "WIN+INS", u"TessaLoranth"},
      {u"You received text from Bob", 0, "WIN+INS", u"You received text from Bob"},
      {u"You received text from Bob", 1, "WIN+INS",
       u"1 clip waiting; WIN+INS pastes it\nYou received text from Bob"},
      {u"You received text from Bob", 3, "WIN+INS",
       u"3 clips waiting; WIN+INS pastes the oldest\nYou received text from Bob"},
      {u"You received text from Bob", 3, "", u"3 clips waiting\nYou received text from Bob"},
      {u"", 2, "CTRL+SHIFT+INS", u"2 clips waiting; CTRL+SHIFT+INS pastes the oldest"},
  };
  for (const Case& c : kCases) {
    char16_t tip[kTipTextSize];
    ComposeTipText(tip, TipState{c.arrival, c.waiting, c.paste});
    EXPECT_EQ(std::u16string(tip), c.tip);
  }
  std::u16string longArrival(300, u'a');
  char16_t tip[kTipTextSize];
  ComposeTipText(tip, TipState{longArrival.c_str(), 4000000000u, "WIN+INS"});
  std::u16string cut = tip;
  EXPECT_EQ(cut.size(), 127u);
  EXPECT_EQ(cut.substr(0, 44), u"4000000000 clips waiting; WIN+INS pastes the");
  // An arrival in pairs of units is cut between them.
  std::u16string faces;
  for (int i = 0; i < 100; ++i) faces += u"\U0001F600";
  ComposeTipText(tip, TipState{faces.c_str(), 0, ""});
  cut = tip;
  EXPECT_EQ(cut.size(), 126u);
  EXPECT_EQ(cut.substr(cut.size() - 2), u"\U0001F600");
}

// A port that could not be bound: the tip says from start-up on that nothing is received,
// above whatever else it shows.
TEST(NoticeText, TipSaysNothingIsReceivedWithoutThePort) {
  char16_t tip[kTipTextSize];
  TipState state{u"", 0, "WIN+INS"};
  state.portNotBound = 17891;
  ComposeTipText(tip, state);
  EXPECT_EQ(std::u16string(tip), u"Nothing is received: port 17891 cannot be used");
  state.clipsWaiting = 2;
  state.refused[kRefusedQueueFull] = 1;
  ComposeTipText(tip, state);
  EXPECT_EQ(
      std::u16string(tip),
      u"Nothing is received: port 17891 cannot be used\nQueue full: 1 clip refused\n2 clips waiting; WIN+INS "
      u"pastes the oldest");
}

// The reason a user can act on: the full queue first, so that no cut takes it, the others
// last; the arrival gives way to them.
TEST(NoticeText, TipNamesEachReasonClipsWereRefusedFor) {
  std::u16string longArrival(200, u'a');
  std::u16string strangers = u"2 clips refused: unknown senders";
  std::u16string full = u"Queue full: 12 clips refused";
  struct Case {
    std::u16string arrival;
    uint32_t waiting;
    std::vector<std::pair<RefusalReason, uint32_t>> refused;
    std::u16string tip;
  } cases[] = {
      {u"", 0, {{kRefusedStranger, 1}}, u"1 clip refused: unknown sender"},
      {u"You received text from Bob",
       0,
       {{kRefusedStranger, 2}},
       u"You received text from Bob\n" + strangers},
      {u"", 0, {{kRefusedWrongKey, 2}}, u"2 clips refused: wrong shared key"},
      {u"", 0, {{kRefusedNoTag, 1}}, u"1 clip refused: sender has no SharedKey"},
      {u"", 0, {{kRefusedKeyUnusable, 2}}, u"2 clips refused: your SharedKey is unusable"},
      {u"", 0, {{kRefusedClock, 3}}, u"3 clips refused: sender's clock is off"},
      {u"", 0, {{kRefusedReplay, 1}}, u"1 clip refused: replayed (sent twice)"},
      {u"", 0, {{kRefusedStranger, 4294967295u}}, u"4294967295 clips refused: unknown senders"},
      {u"", 3, {{kRefusedStranger, 2}}, u"3 clips waiting; WIN+INS pastes the oldest\n" + strangers},
      {longArrival,
       0,
       {{kRefusedStranger, 2}},
       longArrival.substr(0, 127 - strangers.size() - 1) + u"\n" + strangers},
      {longArrival, 0, {}, longArrival.substr(0, 127)},
      {u"", 0, {{kRefusedQueueFull, 12}}, full},
      {u"", 1000, {{kRefusedQueueFull, 12}}, full + u"\n1000 clips waiting; WIN+INS pastes the oldest"},
      {longArrival,
       0,
       {{kRefusedQueueFull, 12}},
       full + u"\n" + longArrival.substr(0, 127 - full.size() - 1)},
      {u"Bob",
       0,
       {{kRefusedQueueFull, 12}, {kRefusedStranger, 1}},
       full + u"\nBob\n1 clip refused: unknown sender"},
      // Several reasons share a line, those a user can act on first; the arrival gives way.
      {longArrival,
       0,
       {{kRefusedQueueFull, 12},
        {kRefusedStranger, 2},
        {kRefusedNoTag, 3},
        {kRefusedClock, 4},
        {kRefusedWrongKey, 5}},
       full + u"\n" + longArrival.substr(0, 16) +
           u"\nClips refused: 5 wrong shared key, 3 no SharedKey, 4 clock off, 2 unknown senders"},
      // An item that does not fit whole is left out; the others stay.
      {u"",
       0,
       {{kRefusedKeyUnusable, 4294967295u},
        {kRefusedWrongKey, 4294967295u},
        {kRefusedNoTag, 4294967295u},
        {kRefusedClock, 4294967295u},
        {kRefusedReplay, 4294967295u},
        {kRefusedStranger, 1}},  // the last two do not fit
       u"Clips refused: 4294967295 SharedKey unusable, 4294967295 wrong shared key, 4294967295 no SharedKey, "
       u"4294967295 clock off"},
  };
  for (const Case& c : cases) {
    char16_t tip[kTipTextSize];
    TipState state{c.arrival.c_str(), c.waiting, "WIN+INS"};
    for (const auto& count : c.refused) state.refused[count.first] = count.second;
    ComposeTipText(tip, state);
    EXPECT_EQ(std::u16string(tip), c.tip);
    EXPECT_LE(std::u16string(tip).size(), 127u);
  }
}

// A paste that did not happen says so, and that the clip is still there.
TEST(NoticeText, EveryPasteNoticeSaysTheClipIsKept) {
  char16_t text[kNoticeTextSize];
  ComposeClipNotTakenText(text);
  EXPECT_EQ(std::u16string(text),
            u"Not pasted: the application did not take the clip in time. It is first in line again.");
  ComposePastesRefusedText(text, 64);
  EXPECT_EQ(std::u16string(text), u"Paste refused: 64 pastes are already waiting for the application");
  ComposeNoPasteWindowText(text);
  EXPECT_EQ(std::u16string(text), u"Not pasted: there is no window to paste into. The clip stays in line.");
  ComposePasteClipboardBusyText(text);
  EXPECT_EQ(std::u16string(text),
            u"Not pasted: another program is using the clipboard. The clip stays in line.");
}

}  // namespace
