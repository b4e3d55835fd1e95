// Whether keys this program types reach the window that has the focus. Windows drops
// input into a process of higher integrity (one that runs as administrator) without
// telling the sender, so the decision is made before a chord is typed.
#pragma once

#include <cstdint>

enum IntegrityQuery {
  kIntegrityKnown,    // level holds the mandatory label's level (0x2000 medium, 0x3000 high)
  kIntegrityDenied,   // the process would not let its level be read
  kIntegrityUnknown,  // no process to ask, or the question failed otherwise
};

struct ReportedIntegrity {
  IntegrityQuery query;
  uint32_t level;
};

// False when the other process is above ours, or denies the question (a process that
// keeps its token from us is taken to be above us). When either level is unknown the
// keys are typed, as they always were.
bool KeysReachProcess(ReportedIntegrity ours, ReportedIntegrity theirs);
