// Counting refused datagrams for the tip: one request at a time, none lost, and the tip's
// text with the count.
#include "tray/refusal_count.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Requests = 0;
bool RequestAnswer = true;
bool CountRequest() {
  ++Requests;
  return RequestAnswer;
}

TEST(RefusalCount, OneRequestUntilTakenAndAFailedOneIsMadeAgain) {
  uint32_t before = TakeRefusalCount();
  Requests = 0;
  CountRefusal(CountRequest);
  CountRefusal(CountRequest);
  EXPECT_EQ(Requests, 1);  // the second refusal finds the first request on its way
  EXPECT_EQ(TakeRefusalCount(), before + 2);
  RequestAnswer = false;  // the post failed: the next refusal asks again
  CountRefusal(CountRequest);
  RequestAnswer = true;
  CountRefusal(CountRequest);
  EXPECT_EQ(Requests, 3);
  EXPECT_EQ(TakeRefusalCount(), before + 4);
}

TEST(RefusalCount, TipShowsTheArrivalAndTheCountOnALineOfItsOwn) {
  std::u16string longArrival(200, u'a');
  std::u16string line2 = u"2 clips from unknown senders refused";
  struct Case {
    std::u16string arrival;
    uint32_t refused;
    std::u16string tip;
  } cases[] = {
      {u"You received text from Bob", 0, u"You received text from Bob"},
      {u"", 0, u""},
      {u"", 1, u"1 clip from an unknown sender refused"},
      {u"You received text from Bob", 2, u"You received text from Bob\n" + line2},
      {u"", 4294967295u, u"4294967295 clips from unknown senders refused"},
      // The arrival gives way so that the count shows whole.
      {longArrival, 2, longArrival.substr(0, 127 - line2.size() - 1) + u"\n" + line2},
      {longArrival, 0, longArrival.substr(0, 127)},
  };
  for (const Case& c : cases) {
    char16_t tip[128];
    ComposeTipText(tip, 128, c.arrival.c_str(), c.refused);
    EXPECT_EQ(std::u16string(tip), c.tip) << c.refused;
  }
}

}  // namespace
