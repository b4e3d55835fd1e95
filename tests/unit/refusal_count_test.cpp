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

}  // namespace
