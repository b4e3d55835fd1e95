// The program's two sockets: the one that receives clips, bound to the configured port,
// and the one that sends them to every friend.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "config/config_problems.h"

// INVALID_SOCKET when it could not be made (or bound: nothing is received then).
extern SOCKET ReceiveSocket;
extern SOCKET SendSocket;
// Why SendSocket could not be made (the system's error), 0 while it is there: a send
// names it.
extern uint32_t SendSocketError;

// Opens both sockets for the low 16 bits of port. A socket that cannot be made, and a
// port that cannot be bound, is recorded in problems with the system's error and message;
// the other socket is opened all the same.
void OpenSockets(int32_t port, ConfigProblems* problems);
// Closes SendSocket (the receiver closes ReceiveSocket when it stops).
void CloseSendSocket();

// The calls that make and bind a socket (socket, bind); tests make them fail.
extern SOCKET(WSAAPI* MakeSocket)(int family, int type, int protocol);
extern int(WSAAPI* BindSocket)(SOCKET s, const sockaddr* name, int length);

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
