#include "transfer/paste_pacing.h"

namespace {

bool ReadWaitOver(const PastePacing* pacing, uint32_t now) {
  return !pacing->awaitingRead || now - pacing->typedAt >= kPasteReadWaitMs;
}

}  // namespace

bool PressPaste(PastePacing* pacing, bool typesPaste) {
  if (pacing->waiting >= kMaxWaitingPastes) return false;
  if (typesPaste) pacing->typing |= uint64_t(1) << pacing->waiting;
  pacing->waiting++;
  return true;
}

bool NextPaste(PastePacing* pacing, uint32_t now, bool* typesPaste) {
  if (pacing->waiting == 0 || !ReadWaitOver(pacing, now)) return false;
  pacing->awaitingRead = false;
  *typesPaste = (pacing->typing & 1) != 0;
  pacing->typing >>= 1;
  pacing->waiting--;
  return true;
}

void PasteTyped(PastePacing* pacing, uint32_t now) {
  pacing->awaitingRead = true;
  pacing->typedAt = now;
}

void PasteRead(PastePacing* pacing) {
  pacing->awaitingRead = false;
}

uint32_t PasteWaitLeft(const PastePacing* pacing, uint32_t now) {
  if (pacing->waiting == 0 || ReadWaitOver(pacing, now)) return 0;
  return kPasteReadWaitMs - (now - pacing->typedAt);
}
