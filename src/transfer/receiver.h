// The receiver thread: takes datagrams off ReceiveSocket into the pending-clip queue.
#pragma once

#include <windows.h>

DWORD WINAPI ReceiverThread(void* unused);
void StartReceiverThread();
// Tells the thread to stop, closes ReceiveSocket and waits for the thread to end.
void StopReceiverThread();
