// Start-up and shutdown of Tessaloranth.exe.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

#include "app/hotkeys.h"
#include "app/main_window.h"
#include "base/system_library.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/clip_queue.h"
#include "transfer/receipts.h"
#include "transfer/receiver.h"
#include "transfer/sockets.h"
#include "tray/about.h"
#include "tray/menu_draw.h"
#include "tray/notify.h"

namespace {

const wchar_t kInstanceSemaphore[] = L"TessaloranthAtom:{3D09E597-A025-4F23-BF3A-5758C5853564}";
const LONG kSemaphoreUnits = 0x7FFFFFFF;

// Exit-time releases run in reverse order of registration: the clip pool, then the
// friend table. The receiver thread has been joined by then.
const int TearDownsRegistered = (std::atexit(ReleaseFriendTable), std::atexit(ReleasePendingClips), 0);

// Gives back the unit this instance holds and closes the semaphore.
int LeaveInstance(HANDLE semaphore) {
  ReleaseSemaphore(semaphore, 1, nullptr);
  CloseHandle(semaphore);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  (void)TearDownsRegistered;
  // Before anything loads a library: none may come from the program's folder or the
  // current directory.
  RestrictLibrarySearch();

  HANDLE semaphore = CreateSemaphoreW(nullptr, kSemaphoreUnits, kSemaphoreUnits, kInstanceSemaphore);
  if (!semaphore) return 0;  // without it a single instance cannot be guaranteed
  WaitForSingleObject(semaphore, 0);
  LONG previous = 0;
  ReleaseSemaphore(semaphore, 1, &previous);
  if (previous != kSemaphoreUnits - 1) {  // another instance holds a unit
    CloseHandle(semaphore);
    return 0;
  }
  WaitForSingleObject(semaphore, 0);  // held until shutdown

  CreateMenuFont();
  if (!CreateMainWindow(instance)) return LeaveInstance(semaphore);

  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return LeaveInstance(semaphore);
  if (LOBYTE(winsock.wVersion) != 2 || HIBYTE(winsock.wVersion) != 2) {
    WSACleanup();
    return LeaveInstance(semaphore);
  }

  LoadConfiguration();
  OpenSockets(ConfiguredPort, &StartupProblems);
  if (ReceiveSocket == INVALID_SOCKET) ShowPortNotBound(static_cast<uint16_t>(ConfiguredPort & 0xFFFF));
  ListenForReceipts(MainWindow);
  RegisterHotkeys(MainWindow, &StartupProblems);
  ShowConfigurationProblems();
  StartReceiverThread();

  // The loop also ends once the window is gone, should a modal loop have taken the
  // quit message that its destruction posted.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (!IsWindow(MainWindow)) break;
  }

  // The receiver thread is stopped and joined before the socket goes and before the
  // exit-time releases of the queue and the friend table run.
  StopReceiverThread();
  EndReceiptWaits();
  CloseSendSocket();
  WSACleanup();
  EndAboutBoxSupport();
  LeaveInstance(semaphore);
  return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}
