#include "transfer/paste_pacing.h"

namespace {

bool ReadWaitOver(const PastePacing* pacing, uint32_t now) {
  return now - pacing->typedAt >= kPasteReadWaitMs;
}

bool IsTarget(const PastePacing* pacing, uint32_t process) {
  for (uint32_t target : pacing->target)
    if (target != 0 && target == process) return true;
  return false;
}

bool HasTarget(const PastePacing* pacing) {
  return pacing->target[0] != 0 || pacing->target[1] != 0;
}

}  // namespace

bool PressPaste(PastePacing* pacing, bool typesPaste) {
  if (pacing->waiting >= kMaxWaitingPastes) return false;
  if (typesPaste) pacing->typing |= uint64_t(1) << pacing->waiting;
  pacing->waiting++;
  return true;
}

bool ReadWaitRanOut(PastePacing* pacing, uint32_t now) {
  if (!pacing->awaitingRead || !ReadWaitOver(pacing, now)) return false;
  pacing->awaitingRead = false;
  return true;
}

bool NextPaste(PastePacing* pacing, bool* typesPaste) {
  if (pacing->waiting == 0 || pacing->awaitingRead) return false;
  *typesPaste = (pacing->typing & 1) != 0;
  pacing->typing >>= 1;
  pacing->waiting--;
  return true;
}

void PasteTyped(PastePacing* pacing, uint32_t now, const uint32_t target[kPasteTargets]) {
  pacing->awaitingRead = true;
  pacing->typedAt = now;
  for (uint32_t i = 0; i < kPasteTargets; ++i) pacing->target[i] = target[i];
}

ClipReader ReadBy(PastePacing* pacing, uint32_t reader) {
  if (!pacing->awaitingRead) return kReaderServed;
  // A reader the system does not name, or a paste into no known process, cannot be
  // told apart from the application: it counts, as every read did before.
  ClipReader kind = reader == 0 || !HasTarget(pacing) ? kReaderServed
                    : IsTarget(pacing, reader)        ? kReaderTarget
                                                      : kReaderBystander;
  if (kind != kReaderBystander) pacing->awaitingRead = false;
  return kind;
}

bool ClipGoneUnread(PastePacing* pacing) {
  bool awaited = pacing->awaitingRead;
  pacing->awaitingRead = false;
  return awaited;
}

uint32_t PasteWaitLeft(const PastePacing* pacing, uint32_t now) {
  if (!pacing->awaitingRead || ReadWaitOver(pacing, now)) return 0;
  return kPasteReadWaitMs - (now - pacing->typedAt);
}
