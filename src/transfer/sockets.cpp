#include "transfer/sockets.h"

#include "base/system_message.h"

SOCKET ReceiveSocket = INVALID_SOCKET;
SOCKET SendSocket = INVALID_SOCKET;
uint32_t SendSocketError = 0;
SOCKET(WSAAPI* MakeSocket)(int, int, int) = socket;
int(WSAAPI* BindSocket)(SOCKET, const sockaddr*, int) = bind;

namespace {

void RecordProblem(ConfigProblems* problems, ConfigProblemKind kind, uint32_t number, uint32_t error) {
  char message[kProblemTextCapacity];
  SystemMessageUtf8(error, message, sizeof message);
  AddSystemProblem(problems, kind, number, error, message);
}

// The send socket's options: both take a one-byte value of 1; failures are ignored.
void SetSendOptions(SOCKET s) {
  char on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, 1);
  setsockopt(s, SOL_SOCKET, SO_USELOOPBACK, &on, 1);
}

void OpenSendSocket(ConfigProblems* problems) {
  SendSocket = MakeSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  SendSocketError = 0;
  if (SendSocket == INVALID_SOCKET) {
    SendSocketError = static_cast<uint32_t>(WSAGetLastError());
    RecordProblem(problems, kProblemSocket, 0, SendSocketError);
    return;
  }
  SetSendOptions(SendSocket);
}

void OpenReceiveSocket(uint16_t port, ConfigProblems* problems) {
  ReceiveSocket = MakeSocket(AF_INET, SOCK_DGRAM, 0);
  if (ReceiveSocket == INVALID_SOCKET) {
    RecordProblem(problems, kProblemPortBound, port, static_cast<uint32_t>(WSAGetLastError()));
    return;
  }
  PrepareReceiveSocket(ReceiveSocket);
  sockaddr_in local;
  ZeroMemory(&local, sizeof local);
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (BindSocket(ReceiveSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
    // Read before closesocket, which sets an error of its own.
    uint32_t error = static_cast<uint32_t>(WSAGetLastError());
    closesocket(ReceiveSocket);
    ReceiveSocket = INVALID_SOCKET;
    RecordProblem(problems, kProblemPortBound, port, error);
  }
}

}  // namespace

void OpenSockets(int32_t port, ConfigProblems* problems) {
  OpenSendSocket(problems);
  OpenReceiveSocket(static_cast<uint16_t>(port & 0xFFFF), problems);
}

void CloseSendSocket() {
  if (SendSocket != INVALID_SOCKET) closesocket(SendSocket);
  SendSocket = INVALID_SOCKET;
}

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
