// The options of the socket that receives clips.
#pragma once

#include <winsock2.h>

// The receive buffer asked for: room for a burst of large clips between two polls.
const int kReceiveBufferBytes = 1 << 20;

// Before bind: no other socket may bind the port while this one holds it (not even one
// with SO_REUSEADDR, nor a copy in another user's session), the socket takes datagrams
// sent from this computer, and its receive buffer is asked to be kReceiveBufferBytes.
// Failures are ignored: the bind that follows decides.
void PrepareReceiveSocket(SOCKET s);
// Asks for a receive buffer of kReceiveBufferBytes; the system may grant less.
void AskForReceiveBuffer(SOCKET s);
// The receive buffer the system granted, in bytes, or -1.
int GrantedReceiveBuffer(SOCKET s);
