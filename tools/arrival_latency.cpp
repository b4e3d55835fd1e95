// Measures the time from a datagram's send to its clip being queued and announced on
// the main thread, over loopback inside one process (the receiver thread polls as in
// the program). Prints the median, the 99th percentile and the largest of N clips.
//
//   cmake/wine-run build/win32/tools/arrival_latency.exe [N]
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "app/main_window.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "transfer/receiver.h"
#include "transfer/sockets.h"
#include "tray/notify.h"

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Dispatches messages until the announced text mentions tag; false after 2 s.
bool PumpUntilAnnounced(const wchar_t* tag) {
  DWORD start = GetTickCount();
  while (!wcsstr(NotificationText, tag)) {
    if (GetTickCount() - start > 2000) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int clips = argc > 1 ? atoi(argv[1]) : 400;
  WSADATA winsock;
  WSAStartup(MAKEWORD(2, 2), &winsock);
  if (!CreateMainWindow(GetModuleHandleW(nullptr))) return 1;

  ReceiveSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(ReceiveSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(ReceiveSocket, reinterpret_cast<sockaddr*>(&address), &length);
  SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  int32_t me = AppendFriend(&Friends);
  Friends.items[me] = Friend{const_cast<char*>("Me"), const_cast<char*>(""), INADDR_LOOPBACK, 0,
                             kReachSendable,          HotkeySpec{0, 0}};
  StartReceiverThread();

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> latencies;
  srand(23);
  for (int i = 0; i < clips; ++i) {
    Sleep(static_cast<DWORD>(rand() % 23));  // sends fall anywhere in the poll period
    char payload[32];
    int n = snprintf(payload, sizeof payload, "clip %d", i) + 1;
    wchar_t tag[32];
    swprintf(tag, 32, L"\"clip %d ", i);
    LARGE_INTEGER sent, announced;
    QueryPerformanceCounter(&sent);
    sendto(sender, payload, n, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (!PumpUntilAnnounced(tag)) {
      fprintf(stderr, "clip %d was not announced\n", i);
      return 1;
    }
    QueryPerformanceCounter(&announced);
    latencies.push_back(Milliseconds(sent, announced, frequency));
  }
  StopReceiverThread();

  std::sort(latencies.begin(), latencies.end());
  size_t count = latencies.size();
  printf("clips %zu  median %.2f ms  p99 %.2f ms  max %.2f ms  min %.2f ms\n", count, latencies[count / 2],
         latencies[(count * 99) / 100], latencies[count - 1], latencies[0]);
  WSACleanup();
  return 0;
}
