#include "transfer/arrival_read.h"

#include <mswsock.h>
#include <ws2tcpip.h>

namespace {

// WSARecvMsg is an extension that each socket provider offers through WSAIoctl; the
// receive socket's provider is asked once. Receiver thread only after that.
LPFN_WSARECVMSG RecvMsg = nullptr;

LPFN_WSARECVMSG FindRecvMsg(SOCKET socket) {
  if (RecvMsg) return RecvMsg;
  GUID id = WSAID_WSARECVMSG;
  LPFN_WSARECVMSG found = nullptr;
  DWORD returned = 0;
  if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &found, sizeof found, &returned,
               nullptr, nullptr) == 0)
    RecvMsg = found;
  return RecvMsg;
}

// The IN_PKTINFO among the control data, if the system put one there.
uint32_t ArrivalFrom(WSAMSG* message) {
  for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(message); header; header = WSA_CMSG_NXTHDR(message, header)) {
    if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
    IN_PKTINFO info;
    CopyMemory(&info, WSA_CMSG_DATA(header), sizeof info);
    return ntohl(info.ipi_addr.s_addr);
  }
  return 0;
}

}  // namespace

bool AskArrivalAddress(SOCKET socket) {
  DWORD on = 1;
  return setsockopt(socket, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on) == 0 &&
         FindRecvMsg(socket) != nullptr;
}

int ReadDatagramAndArrival(SOCKET socket, char* buffer, int length, sockaddr_in* source, uint32_t* arrival) {
  *arrival = 0;
  LPFN_WSARECVMSG recvMsg = FindRecvMsg(socket);
  if (!recvMsg) {
    int sourceLength = sizeof *source;
    return recvfrom(socket, buffer, length, 0, reinterpret_cast<sockaddr*>(source), &sourceLength);
  }
  // Room for the one control object asked for; the struct keeps the buffer aligned.
  union {
    WSACMSGHDR header;
    char bytes[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))];
  } control;
  WSABUF data = {static_cast<ULONG>(length), buffer};
  WSAMSG message;
  ZeroMemory(&message, sizeof message);
  message.name = reinterpret_cast<sockaddr*>(source);
  message.namelen = sizeof *source;
  message.lpBuffers = &data;
  message.dwBufferCount = 1;
  message.Control.buf = control.bytes;
  message.Control.len = sizeof control.bytes;
  DWORD received = 0;
  if (recvMsg(socket, &message, &received, nullptr, nullptr) == SOCKET_ERROR) return SOCKET_ERROR;
  // recvfrom reports a datagram larger than the buffer as an error; so does this read.
  if (message.dwFlags & MSG_TRUNC) {
    WSASetLastError(WSAEMSGSIZE);
    return SOCKET_ERROR;
  }
  if (!(message.dwFlags & MSG_CTRUNC)) *arrival = ArrivalFrom(&message);
  return static_cast<int>(received);
}
