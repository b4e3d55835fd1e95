#include "transfer/paste_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint32_t kApp = 10, kAppHost = 11, kViewer = 99, kUnnamed = 0;

// One event at tick count now: a press of the hotkey ('T', typed into kApp and kAppHost;
// 'N', typed where no process is known), of the menu entry ('M'), a read by reader ('r'),
// the clip leaving the clipboard ('g'), or only time passing ('.').
struct Step {
  uint32_t now;
  char event;
  uint32_t reader;
};

// What happened, in order: a press carried out typed ('T') or not ('m'), a clip taken back
// ('x'), a read served ('S'), by the target ('A') or by a bystander ('B').
std::string Play(const std::vector<Step>& steps) {
  PastePacing pacing = {0, 0, false, 0, {0, 0}};
  std::string done;
  const uint32_t app[kPasteTargets] = {kApp, kAppHost}, none[kPasteTargets] = {0, 0};
  bool unknownTarget = false;
  for (const Step& step : steps) {
    switch (step.event) {
      case 'T':
      case 'N':
        EXPECT_TRUE(PressPaste(&pacing, true));
        unknownTarget = step.event == 'N';
        break;
      case 'M':
        EXPECT_TRUE(PressPaste(&pacing, false));
        break;
      case 'r':
        done += "SAB"[ReadBy(&pacing, step.reader)];
        break;
      case 'g':
        if (ClipGoneUnread(&pacing)) done += 'x';
        break;
    }
    if (ReadWaitRanOut(&pacing, step.now)) done += 'x';
    bool typed = false;
    while (NextPaste(&pacing, &typed)) {
      done += typed ? 'T' : 'm';
      if (typed) PasteTyped(&pacing, step.now, unknownTarget ? none : app);
    }
  }
  return done;
}

TEST(PastePacing, OnlyTheApplicationsReadLetsTheNextPasteGo) {
  const uint32_t wrap = 0xFFFFFF00u;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* done;
  } cases[] = {
      {"a viewer's read does not end the wait; the application's does",
       {{0, 'T', 0}, {100, 'T', 0}, {150, 'r', kViewer}, {200, 'r', kApp}},
       "TBAT"},
      {"the focused window's process is the application too",
       {{0, 'T', 0}, {10, 'T', 0}, {20, 'r', kAppHost}},
       "TAT"},
      {"a reader the system does not name counts", {{0, 'T', 0}, {10, 'T', 0}, {20, 'r', kUnnamed}}, "TST"},
      {"typed where no process is known, any read counts",
       {{0, 'N', 0}, {10, 'N', 0}, {20, 'r', kViewer}},
       "TST"},
      {"with no read awaited every reader is served", {{0, 'M', 0}, {5, 'r', kViewer}}, "mS"},
      {"the menu's presses hold nothing back", {{0, 'M', 0}, {1, 'M', 0}, {2, 'T', 0}, {3, 'M', 0}}, "mmT"},
      {"never read: the clip is taken back when the wait runs out, and the next press goes",
       {{0, 'T', 0}, {10, 'T', 0}, {kPasteReadWaitMs - 1, '.', 0}, {kPasteReadWaitMs, '.', 0}},
       "TxT"},
      {"a lone paste never read is taken back as well", {{0, 'T', 0}, {kPasteReadWaitMs, '.', 0}}, "Tx"},
      {"a viewer's reads do not stretch the wait",
       {{0, 'T', 0}, {900, 'r', kViewer}, {kPasteReadWaitMs, '.', 0}},
       "TBx"},
      {"the clip taken off the clipboard unread is taken back",
       {{0, 'T', 0}, {10, 'T', 0}, {20, 'g', 0}},
       "TxT"},
      {"after its read, the clip leaving the clipboard is nothing to take back",
       {{0, 'T', 0}, {10, 'r', kApp}, {20, 'g', 0}, {kPasteReadWaitMs, '.', 0}},
       "TA"},
      {"the tick count wraps during the wait",
       {{wrap, 'T', 0}, {wrap + kPasteReadWaitMs - 1, '.', 0}, {wrap + kPasteReadWaitMs, '.', 0}},
       "Tx"},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.steps), c.done) << c.what;
}

// Up to kMaxWaitingPastes presses wait, in order; the next is refused, not dropped
// unseen; the time left counts down from the Ctrl+V.
TEST(PastePacing, PressesBeyondTheLimitAreRefused) {
  PastePacing pacing = {0, 0, false, 0, {0, 0}};
  const uint32_t app[kPasteTargets] = {kApp, 0};
  PasteTyped(&pacing, 100, app);
  EXPECT_EQ(PasteWaitLeft(&pacing, 220), kPasteReadWaitMs - 120);
  for (uint32_t i = 0; i < kMaxWaitingPastes; ++i) EXPECT_TRUE(PressPaste(&pacing, i % 2 == 0));
  EXPECT_FALSE(PressPaste(&pacing, true)) << "beyond the presses kept";
  std::string done;
  bool typed = false;
  while (done.size() < kMaxWaitingPastes) {
    ASSERT_EQ(ReadBy(&pacing, kApp), kReaderTarget);
    while (NextPaste(&pacing, &typed)) {
      done += typed ? 'T' : 'm';
      if (typed) PasteTyped(&pacing, 300, app);
    }
  }
  EXPECT_EQ(done.substr(0, 4), "TmTm");
  EXPECT_TRUE(PressPaste(&pacing, true)) << "room again once they were carried out";
  EXPECT_EQ(PasteWaitLeft(&pacing, 300 + kPasteReadWaitMs), 0u);
}

}  // namespace
