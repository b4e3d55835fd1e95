// The receiver thread: takes datagrams off ReceiveSocket into the pending-clip queue.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>

DWORD WINAPI ReceiverThread(void* unused);
void StartReceiverThread();
// Tells the thread to stop, waits for it to end, then closes ReceiveSocket. After it
// returns nothing touches the queue or the friend table from that thread again.
void StopReceiverThread();

enum PollResult {
  kPollIdle,           // nothing pending, or the socket cannot be asked
  kPollQueued,         // one datagram became a queued and announced clip
  kPollDropped,        // one datagram was taken off the socket and lost for want of memory
  kPollReadFailed,     // the read failed; the block was released
  kPollRefused,        // one datagram was refused (AcceptFrom, SharedKey), counted and released
  kPollAnsweredAgain,  // a resend of a clip taken before: its receipt sent again, nothing queued
};
// One poll: takes at most one datagram from the socket into the queue, and answers the
// receipt request it carries once it is queued.
PollResult PollReceiveSocket(SOCKET socket);

// The read that PollReceiveSocket makes (ReadDatagramAndArrival); tests make it fail.
extern int (*ReceiveDatagram)(SOCKET socket, char* buffer, int length, sockaddr_in* source,
                              uint32_t* arrival);
// The send that answers a receipt request (sendto); tests watch it.
extern int(WSAAPI* SendReceipt)(SOCKET socket, const char* bytes, int length, int flags, const sockaddr* to,
                                int toLength);
