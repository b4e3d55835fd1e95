#include "config/accept_from.h"

#include <gtest/gtest.h>

namespace {

TEST(AcceptFrom, OnlyAllOrNothingTakesEveryone) {
  struct Case {
    const char* text;
    bool friendsOnly;
  } cases[] = {
      {"All", false},    {"all", false},    {"ALL", false}, {"", false},  {"Friends", true},
      {"friends", true}, {"Freinds", true}, {"Allx", true}, {"Al", true}, {"A", true},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptsFriendsOnly(c.text), c.friendsOnly) << '"' << c.text << '"';
}

}  // namespace
