// Placeholder until sending, receiving and pasting land.
#include <winsock2.h>

#include "config/config.h"
#include "transfer/paste.h"
#include "transfer/receiver.h"
#include "transfer/send.h"

void SendClipboardToFriend(int32_t, bool) {}
void PasteFromNetwork(bool) {}
DWORD WINAPI ReceiverThread(void*) { return 0; }
void StartReceiverThread() {}
void StopReceiverThread() {
  if (ReceiveSocket != INVALID_SOCKET) closesocket(ReceiveSocket);
  ReceiveSocket = INVALID_SOCKET;
}
