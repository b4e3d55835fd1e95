// Whether typed keys reach another process, from the two integrity levels as reported.
#include "transfer/integrity.h"

#include <gtest/gtest.h>

namespace {

const uint32_t kMedium = 0x2000, kHigh = 0x3000, kSystem = 0x4000;

TEST(KeysReachProcess, OnlyAProcessAboveOursOrKeepingItsLevelFromUsIsRefused) {
  struct Case {
    ReportedIntegrity ours, theirs;
    bool reach;
  } cases[] = {
      {{kIntegrityKnown, kMedium}, {kIntegrityKnown, kMedium}, true},
      {{kIntegrityKnown, kMedium}, {kIntegrityKnown, 0x1000}, true},
      {{kIntegrityKnown, kMedium}, {kIntegrityKnown, kMedium + 0x100}, false},  // medium plus
      {{kIntegrityKnown, kMedium}, {kIntegrityKnown, kHigh}, false},
      {{kIntegrityKnown, kHigh}, {kIntegrityKnown, kHigh}, true},
      {{kIntegrityKnown, kHigh}, {kIntegrityKnown, kSystem}, false},
      {{kIntegrityKnown, kMedium}, {kIntegrityDenied, 0}, false},
      {{kIntegrityKnown, kMedium}, {kIntegrityUnknown, 0}, true},
      {{kIntegrityUnknown, 0}, {kIntegrityKnown, kHigh}, true},
      {{kIntegrityDenied, 0}, {kIntegrityDenied, 0}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeysReachProcess(c.ours, c.theirs), c.reach)
        << c.ours.query << "/" << c.ours.level << " to " << c.theirs.query << "/" << c.theirs.level;
}

}  // namespace
