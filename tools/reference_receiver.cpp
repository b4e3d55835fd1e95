// reference_receiver.exe PORT: the least a receiver does, as a yardstick for the idle
// cost and the arrival time of Tessaloranth.exe (scripts/measure side-by-side). A thread
// blocks in recvfrom on UDP PORT and puts each datagram on the clipboard as CF_TEXT at
// once; the main thread owns the clipboard's window and runs its messages, so that
// another program emptying the clipboard is answered. Runs until it is ended.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

HWND Owner = nullptr;
SOCKET Socket = INVALID_SOCKET;

void PutOnClipboard(const char* bytes, int length) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length) + 1);
  if (!block) return;
  char* text = static_cast<char*>(GlobalLock(block));
  if (!text) {
    GlobalFree(block);
    return;
  }
  memcpy(text, bytes, static_cast<size_t>(length));
  text[length] = 0;
  GlobalUnlock(block);
  // Another program may hold the clipboard open for a moment; a bounded wait for it.
  DWORD start = GetTickCount();
  bool opened = false;
  while (!(opened = OpenClipboard(Owner)) && GetTickCount() - start < 2000) Sleep(1);
  bool handedOver = false;
  if (opened) {
    if (EmptyClipboard()) handedOver = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
  }
  if (!handedOver) GlobalFree(block);
}

DWORD WINAPI Receive(void*) {
  static char buffer[65536];
  for (;;) {
    int n = recvfrom(Socket, buffer, sizeof buffer, 0, nullptr, nullptr);
    if (n >= 0) PutOnClipboard(buffer, n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return 1;
  Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(atoi(argv[1])));
  if (bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
  Owner = CreateWindowExW(0, L"STATIC", L"Reference receiver", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (!Owner || !CreateThread(nullptr, 0, Receive, nullptr, 0, nullptr)) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
