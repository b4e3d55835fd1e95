// Reading a datagram together with the address it was sent to: the destination address
// of its IP header, which the recipient record of a keyed datagram must name.
#pragma once

#include <winsock2.h>

#include <cstdint>

// Asks the system to report each datagram's destination address on socket (IP_PKTINFO).
// False when it cannot: every datagram then reads with an arrival address of 0.
bool AskArrivalAddress(SOCKET socket);

// Reads the next datagram as recvfrom would (its size, or SOCKET_ERROR with the error
// for WSAGetLastError), its source into *source, and the address it arrived on (host
// byte order) into *arrival: 0 when the system did not say.
int ReadDatagramAndArrival(SOCKET socket, char* buffer, int length, sockaddr_in* source, uint32_t* arrival);
