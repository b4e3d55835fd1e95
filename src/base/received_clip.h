// Received clips: what the receiver takes off the network, the queue keeps and the
// arrival text previews.
//
// A clip is one heap block: a 32-bit byte count, then the payload exactly as received.
// It is referred to by the address of its first payload byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Where clip blocks and pool blocks come from (std::malloc). Tests point it at an
// allocator that fails, to show that running out of memory loses a clip, not the program.
extern void* (*ClipQueueAllocate)(size_t size);

// A block with room for payloadCapacity bytes and a count of 0; nullptr when memory
// cannot be had. The caller owns it until it is enqueued.
uint8_t* NewReceivedClip(uint32_t payloadCapacity);
uint32_t ClipCount(const uint8_t* clip);
void SetClipCount(uint8_t* clip, uint32_t count);
// A new block holding the same count and payload; nullptr when memory cannot be had.
// The caller owns it.
uint8_t* CopyReceivedClip(const uint8_t* clip);
// Releases the whole block, from the address of its count.
void FreeReceivedClip(uint8_t* clip);
// Clip blocks made and not yet released, whoever holds them: shows that every clip
// taken off the network is released once it has been pasted.
uint32_t LiveClipBlocks();
