#include "config/receive_socket.h"

void PrepareReceiveSocket(SOCKET s) {
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  setsockopt(s, SOL_SOCKET, SO_USELOOPBACK, reinterpret_cast<const char*>(&on), sizeof on);
  AskForReceiveBuffer(s);
}

void AskForReceiveBuffer(SOCKET s) {
  int bytes = kReceiveBufferBytes;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

int GrantedReceiveBuffer(SOCKET s) {
  int bytes = 0;
  int length = sizeof bytes;
  if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &length) != 0) return -1;
  return bytes;
}
