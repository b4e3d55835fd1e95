// measure.exe: small measuring programs for the running system, driven by
// scripts/measure (not a test: it prints figures and judges nothing).
//
//   measure listen PORT COUNT [ms]      print "arrival <us>" for each of COUNT datagrams
//   measure press CHORD                 print "pressed <us>", then type the chord
//   measure paste CHORD TEXT [ms]       type the paste chord, print the milliseconds until
//                                       notepad's text is TEXT
//   measure startup EXE [ms]            start EXE, print the milliseconds until its window
//                                       of class Tessaloranth exists and until its UDP
//                                       port 17891 is bound, close it, print its exit code
//
// Side by side, two programs (or two commands) in turn, sample by sample, each sample
// printed as "A <ms>" or "B <ms>":
//
//   measure startups N EXE_A CLASS_A EXE_B CLASS_B
//                                       start each EXE, the milliseconds until its window
//                                       of CLASS exists (its tray icon is added while the
//                                       window is created), then close it
//   measure commands N ID_A ID_B        the milliseconds of WM_COMMAND ID sent to the
//                                       window of class Tessaloranth
//   measure arrivals N PORT_A PASTE_ID PORT_B
//                                       send "clip <i>" to 127.0.0.1:PORT, the milliseconds
//                                       until the clipboard holds it; for A, the command
//                                       PASTE_ID is sent to the window of class
//                                       Tessaloranth before each look at the clipboard;
//                                       "A lost: ..." when it is not there within 3 s
//
// Times marked <us> are microseconds of the wall clock, which all processes of the
// machine share, so that a time printed in one Wine prefix can be set against one
// printed in another.
// The platform headers depend on this order.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD kDefaultWaitMs = 20000;
const DWORD kArrivalWaitMs = 3000;

long long WallMicroseconds() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  return static_cast<long long>(ticks.QuadPart / 10);
}

double MillisecondsSince(LARGE_INTEGER start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// Polls test() every millisecond until it holds or timeoutMs has passed.
template <typename Test>
bool PollFor(DWORD timeoutMs, Test test) {
  DWORD start = GetTickCount();
  while (!test()) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(1);
  }
  return true;
}

// The chord as a user types it: modifiers down, key down, key up, modifiers up.
bool TypeChord(const char* text) {
  static const struct {
    const char* name;
    WORD vk;
  } kKeys[] = {{"CTRL", VK_CONTROL}, {"ALT", VK_MENU}, {"SHIFT", VK_SHIFT}, {"WIN", VK_LWIN},
               {"INS", VK_INSERT},   {"F5", VK_F5},    {"F6", VK_F6}};
  WORD keys[5];
  int n = 0;
  std::string rest = text;
  while (n < 5 && !rest.empty()) {
    size_t plus = rest.find('+');
    std::string part = rest.substr(0, plus);
    WORD vk = 0;
    for (const auto& k : kKeys)
      if (part == k.name) vk = k.vk;
    if (!vk) return false;
    keys[n++] = vk;
    rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
  }
  INPUT inputs[10];
  ZeroMemory(inputs, sizeof inputs);
  for (int i = 0; i < n; ++i) {
    for (int up = 0; up < 2; ++up) {
      INPUT& input = inputs[up ? 2 * n - 1 - i : i];
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = keys[i];
      input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
      bool extended = keys[i] == VK_INSERT || keys[i] == VK_LWIN;
      input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    }
  }
  return SendInput(2 * n, inputs, sizeof inputs[0]) == static_cast<UINT>(2 * n);
}

// Whether some socket is bound to the UDP port, read from the system's table of UDP
// endpoints: a probe that bound the port itself could take it from the program.
bool PortBound(u_short port) {
  static char table[65536];
  DWORD size = sizeof table;
  if (GetExtendedUdpTable(table, &size, FALSE, AF_INET, UDP_TABLE_BASIC, 0) != NO_ERROR) return false;
  const MIB_UDPTABLE* udp = reinterpret_cast<const MIB_UDPTABLE*>(table);
  for (DWORD i = 0; i < udp->dwNumEntries; ++i)
    if (ntohs(static_cast<u_short>(udp->table[i].dwLocalPort)) == port) return true;
  return false;
}

int Listen(u_short port, int count, DWORD timeoutMs) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    printf("cannot bind UDP port %u\n", port);
    return 1;
  }
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
  printf("listening\n");
  fflush(stdout);
  static char buffer[65536];
  for (int i = 0; i < count; ++i) {
    int n = recv(s, buffer, sizeof buffer, 0);
    if (n < 0) return 1;
    printf("arrival %lld %d\n", WallMicroseconds(), n);
    fflush(stdout);
  }
  closesocket(s);
  return 0;
}

int Press(const char* chord) {
  printf("pressed %lld\n", WallMicroseconds());
  return TypeChord(chord) ? 0 : 2;
}

std::wstring NotepadText() {
  HWND notepad = FindWindowW(L"Notepad", nullptr);
  HWND edit = notepad ? FindWindowExW(notepad, nullptr, L"Edit", nullptr) : nullptr;
  if (!edit) return L"";
  int length = static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  SendMessageW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(length);
  return text;
}

int Paste(const char* chord, const char* text, DWORD timeoutMs) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring want(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, &want[0], n);
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  if (!TypeChord(chord)) return 2;
  if (!PollFor(timeoutMs, [&] { return NotepadText() == want; })) {
    printf("no paste\n");
    return 1;
  }
  printf("pasted %.1f ms\n", MillisecondsSince(start));
  return 0;
}

// Starts exe with no arguments; *start is the moment just before. False when it cannot.
bool Launch(const char* exe, PROCESS_INFORMATION* process, LARGE_INTEGER* start) {
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  std::string commandLine = std::string("\"") + exe + "\"";
  QueryPerformanceCounter(start);
  return CreateProcessA(exe, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        process) != FALSE;
}

int Startup(const char* exe, DWORD timeoutMs) {
  PROCESS_INFORMATION process;
  LARGE_INTEGER start;
  if (!Launch(exe, &process, &start)) {
    printf("cannot start %s: error %lu\n", exe, GetLastError());
    return 1;
  }
  HWND window = nullptr;
  bool shown =
      PollFor(timeoutMs, [&] { return (window = FindWindowW(L"Tessaloranth", nullptr)) != nullptr; });
  double windowMs = MillisecondsSince(start);
  bool ready = shown && PollFor(timeoutMs, [] { return PortBound(17891); });
  double readyMs = MillisecondsSince(start);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  LARGE_INTEGER closing;
  QueryPerformanceCounter(&closing);
  DWORD exitCode = 1;
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &exitCode);
  printf("window %.1f ms, port bound %.1f ms, exit %.1f ms after WM_CLOSE with code %lu\n", windowMs, readyMs,
         MillisecondsSince(closing), exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return shown && ready && exitCode == 0 ? 0 : 1;
}

// Starts exe and returns the milliseconds until a window of windowClass exists (-1 when
// none came), then closes that window and waits for the process to end.
double StartAndClose(const char* exe, const wchar_t* windowClass) {
  PROCESS_INFORMATION process;
  LARGE_INTEGER start;
  if (!Launch(exe, &process, &start)) return -1;
  HWND window = nullptr;
  bool shown =
      PollFor(kDefaultWaitMs, [&] { return (window = FindWindowW(windowClass, nullptr)) != nullptr; });
  double windowMs = MillisecondsSince(start);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, kDefaultWaitMs) != WAIT_OBJECT_0) shown = false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return shown ? windowMs : -1;
}

std::wstring Wide(const char* text) {
  std::wstring wide;
  while (*text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
  return wide;
}

int Startups(int samples, char** programs) {
  for (int i = 0; i < samples; ++i) {
    for (int which = 0; which < 2; ++which) {
      double ms = StartAndClose(programs[2 * which], Wide(programs[2 * which + 1]).c_str());
      if (ms < 0) {
        printf("%s did not start\n", programs[2 * which]);
        return 1;
      }
      printf("%c %.2f\n", 'A' + which, ms);
      fflush(stdout);
    }
  }
  return 0;
}

int Commands(int samples, WORD idA, WORD idB) {
  HWND window = FindWindowW(L"Tessaloranth", nullptr);
  if (!window) return 1;
  for (int i = 0; i < samples; ++i) {
    for (int which = 0; which < 2; ++which) {
      LARGE_INTEGER start;
      QueryPerformanceCounter(&start);
      SendMessageW(window, WM_COMMAND, which ? idB : idA, 0);
      printf("%c %.3f\n", 'A' + which, MillisecondsSince(start));
    }
  }
  return 0;
}

// 1 when the clipboard holds want, 0 when it holds something else, -1 when it could not
// be opened (its writer holds it).
int ClipboardHolds(const std::string& want) {
  if (!OpenClipboard(nullptr)) return -1;
  HANDLE block = GetClipboardData(CF_TEXT);
  const char* text = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  bool holds = text && want == text;
  if (text) GlobalUnlock(block);
  CloseClipboard();
  return holds;
}

int Arrivals(int samples, u_short portA, WORD pasteId, u_short portB) {
  HWND window = FindWindowW(L"Tessaloranth", nullptr);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (!window || s == INVALID_SOCKET) return 1;
  for (int i = 0; i < samples; ++i) {
    for (int which = 0; which < 2; ++which) {
      sockaddr_in to;
      ZeroMemory(&to, sizeof to);
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(which ? portB : portA);
      std::string clip = "clip " + std::to_string(2 * i + which);
      Sleep(static_cast<DWORD>(rand() % 23));  // sends fall anywhere in a poll period
      LARGE_INTEGER start;
      QueryPerformanceCounter(&start);
      sendto(s, clip.c_str(), static_cast<int>(clip.size()) + 1, 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
      // The clipboard is opened only when it has changed, so as to hold up its writer less.
      DWORD seen = GetClipboardSequenceNumber();
      bool arrived = PollFor(kArrivalWaitMs, [&] {
        if (!which) SendMessageW(window, WM_COMMAND, pasteId, 0);
        DWORD now = GetClipboardSequenceNumber();
        if (now == seen) return false;
        int holds = ClipboardHolds(clip);
        if (holds >= 0) seen = now;
        return holds == 1;
      });
      if (arrived)
        printf("%c %.2f\n", 'A' + which, MillisecondsSince(start));
      else
        printf("%c lost: %s not on the clipboard after %lu ms\n", 'A' + which, clip.c_str(), kArrivalWaitMs);
      fflush(stdout);
    }
  }
  closesocket(s);
  return 0;
}

DWORD TimeoutArg(int argc, char** argv, int at) {
  return argc > at ? strtoul(argv[at], nullptr, 10) : kDefaultWaitMs;
}

}  // namespace

int main(int argc, char** argv) {
  WSADATA winsock;
  WSAStartup(MAKEWORD(2, 2), &winsock);
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "listen" && argc >= 4)
    return Listen(static_cast<u_short>(atoi(argv[2])), atoi(argv[3]), TimeoutArg(argc, argv, 4));
  if (command == "press" && argc == 3) return Press(argv[2]);
  if (command == "paste" && argc >= 4) return Paste(argv[2], argv[3], TimeoutArg(argc, argv, 4));
  if (command == "startup" && argc >= 3) return Startup(argv[2], TimeoutArg(argc, argv, 3));
  if (command == "startups" && argc == 7) return Startups(atoi(argv[2]), argv + 3);
  if (command == "commands" && argc == 5)
    return Commands(atoi(argv[2]), static_cast<WORD>(atoi(argv[3])), static_cast<WORD>(atoi(argv[4])));
  if (command == "arrivals" && argc == 6)
    return Arrivals(atoi(argv[2]), static_cast<u_short>(atoi(argv[3])), static_cast<WORD>(atoi(argv[4])),
                    static_cast<u_short>(atoi(argv[5])));
  fprintf(stderr,
          "usage: measure listen PORT COUNT [ms] | press CHORD | paste CHORD TEXT [ms] | startup EXE [ms]\n"
          "       | startups N EXE_A CLASS_A EXE_B CLASS_B | commands N ID_A ID_B\n"
          "       | arrivals N PORT_A PASTE_ID PORT_B\n");
  return 2;
}
