#include "transfer/integrity.h"

bool KeysReachProcess(ReportedIntegrity ours, ReportedIntegrity theirs) {
  if (ours.query != kIntegrityKnown) return true;
  if (theirs.query == kIntegrityDenied) return false;
  if (theirs.query == kIntegrityUnknown) return true;
  return theirs.level <= ours.level;
}
