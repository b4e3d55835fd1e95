// Why the receiver refused a clip. The tray's tip counts refusals by reason and names each
// in words the user can act on; a new reason goes before kRefusalReasonCount, with its
// line in ComposeTipText (src/tray/notice_text).
#pragma once

enum RefusalReason {
  kRefusedQueueFull,    // the queue, or the strangers' share of it, was full
  kRefusedStranger,     // AcceptFrom=Friends and the address is no friend's
  kRefusedNoTag,        // a shared key is set and the clip carries no tag: the sender has no key
  kRefusedClock,        // the sender's clock is outside the window around ours
  kRefusedReplay,       // a clip taken before, sent again
  kRefusedWrongKey,     // its tag does not verify: sealed with another key, or changed on the way
  kRefusedKeyUnusable,  // our own key could not be had: nothing keyed can be taken
  kRefusalReasonCount
};
