// Receipts on the sender's side, on the main thread: the send socket's receipts arrive as
// window messages (WSAAsyncSelect), resends and the end of each wait come from a window
// timer. Nothing here waits; the decisions are receipt_wait's.
#pragma once

#include <windows.h>

#include <cstdint>

#include "transfer/receipt.h"

// Asks for a window message to window (WM_RECEIPT) whenever a datagram can be read from
// SendSocket, binding it first when it is not yet. False when the system refused (or
// offers no random numbers for request ids): clips are then sent without asking for
// receipts, as by an older version.
bool ListenForReceipts(HWND window);
// Whether clips should ask for a receipt now (ListenForReceipts succeeded).
bool ReceiptsHeard();

// A clip with request id was sent to friend index (datagram: the bytes sent): it waits for
// its receipt, and the timer is set for its first resend.
void AwaitReceipt(const uint8_t id[kRequestIdSize], int32_t index, const uint8_t* datagram, size_t size);

// On WM_RECEIPT: reads one datagram from SendSocket; a receipt from the friend a waiting
// clip went to confirms it. Anything else is dropped without a word.
void TakeReceiptMessage();
// On the IDT_RECEIPT timer: sends again what is due, ends the waits that ran out (with a
// balloon when the user should hear of it) and sets the timer for the next step.
void ContinueReceiptWaits();
// Ends every wait without a word and forgets which friends answered (the program ends,
// or the friends are read again).
void EndReceiptWaits();

// The clock of the waits (GetTickCount64); tests move it.
extern uint64_t (*ReceiptClock)();
