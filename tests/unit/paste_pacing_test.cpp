#include "transfer/paste_pacing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Presses go out in order; after a typed one the next waits for its read, or for the
// bound to run out, however many press meanwhile; a press that types nothing holds
// nothing back.
TEST(PastePacing, PressesWaitInOrderForTheReadOfATypedPaste) {
  PastePacing pacing = {0, 0, false, 0};
  bool typed = false;
  std::string done;
  auto run = [&](uint32_t now) {
    while (NextPaste(&pacing, now, &typed)) {
      done += typed ? 'T' : 'm';
      if (typed) PasteTyped(&pacing, now);
    }
  };
  EXPECT_TRUE(PressPaste(&pacing, true));
  run(100);
  EXPECT_EQ(done, "T");
  PressPaste(&pacing, true);
  PressPaste(&pacing, false);
  PressPaste(&pacing, true);
  run(220);
  EXPECT_EQ(done, "T") << "replaced a clip not yet read";
  EXPECT_EQ(PasteWaitLeft(&pacing, 220), kPasteReadWaitMs - 120);
  PasteRead(&pacing);
  run(250);
  EXPECT_EQ(done, "TT");
  PasteRead(&pacing);
  run(260);
  EXPECT_EQ(done, "TTmT") << "the menu's press held nothing back";
  EXPECT_EQ(PasteWaitLeft(&pacing, 260), 0u) << "nothing waits";

  PressPaste(&pacing, false);
  run(260 + kPasteReadWaitMs - 1);
  EXPECT_EQ(done, "TTmT");
  EXPECT_EQ(PasteWaitLeft(&pacing, 260 + kPasteReadWaitMs - 1), 1u);
  run(260 + kPasteReadWaitMs);  // never read: the bound lets it go
  EXPECT_EQ(done, "TTmTm");

  PasteTyped(&pacing, 0xFFFFFF00u);  // the tick count wraps meanwhile
  for (uint32_t i = 0; i < kMaxWaitingPastes; ++i) EXPECT_TRUE(PressPaste(&pacing, i % 2 == 0));
  EXPECT_FALSE(PressPaste(&pacing, true)) << "beyond the presses kept";
  run(0xFFFFFF00u + kPasteReadWaitMs);
  EXPECT_EQ(done.size(), 5 + 1u);  // the first typed one goes, the next waits for its read
  for (uint32_t i = 1; i < kMaxWaitingPastes; ++i) {
    PasteRead(&pacing);
    run(1000);
  }
  EXPECT_EQ(done.size(), 5 + kMaxWaitingPastes);
  EXPECT_EQ(done.substr(5, 4), "TmTm");
}

}  // namespace
