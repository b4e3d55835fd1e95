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

// What one drain of the socket did.
struct DrainReport {
  uint32_t taken;    // datagrams taken off the socket
  uint32_t queued;   // of them, queued and announced as clips
  uint32_t refused;  // refused by AcceptFrom or SharedKey, counted by reason and released
  uint32_t lost;     // not queued: the queue was full (counted) or no memory could be had
  uint32_t copies;   // copies of clips taken before (a resend): answered again, not queued
  bool readFailed;   // the drain ended on a failed read, not on an empty socket
  bool stopped;      // the drain ended early because the thread is to stop
};
// Takes every datagram pending on socket, and answers the receipt request of each clip it
// queues (and of each copy of one it queued before), which must be non-blocking (the thread's
// WSAEventSelect makes it so): reads until the socket reports WSAEWOULDBLOCK, a read
// fails, or the thread is told to stop (asked every 64 datagrams, so that a flood never
// holds up the exit).
DrainReport DrainReceiveSocket(SOCKET socket);

// The read that DrainReceiveSocket makes (ReadDatagramAndArrival: the datagram, its source
// and the address it arrived on); tests count it or make it fail.
extern int (*ReceiveDatagram)(SOCKET socket, char* buffer, int length, sockaddr_in* source,
                              uint32_t* arrival);
// The send that answers a receipt request (sendto); tests watch it.
extern int(WSAAPI* SendReceipt)(SOCKET socket, const char* bytes, int length, int flags, const sockaddr* to,
                                int toLength);
