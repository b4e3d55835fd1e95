// driver.exe: plays the user for the end-to-end tests and the demo. It runs inside the
// same Wine prefix as the program under test and drives it through the platform the way
// a person would: typing hotkeys, bringing windows forward, reading the clipboard and
// notepad's text.
//
// Run without arguments, it prints its commands (the table at the end of this file).
//
// Texts on the command line and on stdout are UTF-8; the clipboard's CF_TEXT is ANSI.
// Every command prints what it found and exits 0 on success, 1 on failure, 2 on misuse.
// The platform headers depend on this order.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
#include <objbase.h>
#include <shobjidl.h>
#include <psapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/command_ids.h"

namespace {

const DWORD kDefaultWaitMs = 10000;
const int kMisuse = 2;  // the exit code of a command used wrongly

int Usage();

// Key names the chords may use; letters and digits are their own one-character names.
struct KeyName {
  const char* name;
  WORD vk;
};
const KeyName kKeyNames[] = {
    {"BACK", VK_BACK},       {"TAB", VK_TAB},       {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},
    {"ESC", VK_ESCAPE},      {"SPACE", VK_SPACE},   {"PGUP", VK_PRIOR},    {"PGDN", VK_NEXT},
    {"END", VK_END},         {"HOME", VK_HOME},     {"LEFT", VK_LEFT},     {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},     {"DOWN", VK_DOWN},     {"INS", VK_INSERT},    {"INSERT", VK_INSERT},
    {"DEL", VK_DELETE},      {"DELETE", VK_DELETE}, {"PAUSE", VK_PAUSE},   {"SCRLCK", VK_SCROLL},
    {"NUMLOCK", VK_NUMLOCK}, {"'*'", VK_MULTIPLY},  {"'+'", VK_ADD},       {"'-'", VK_SUBTRACT},
    {"'/'", VK_DIVIDE},
};

struct Chord {
  UINT modifiers;  // MOD_* flags, as RegisterHotKey takes them
  WORD vk;
};

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

WORD KeyCode(const std::string& token) {
  if (token.size() == 1 && isalnum(static_cast<unsigned char>(token[0])))
    return static_cast<WORD>(toupper(static_cast<unsigned char>(token[0])));
  if (token.size() >= 2 && toupper(static_cast<unsigned char>(token[0])) == 'F' &&
      isdigit(static_cast<unsigned char>(token[1]))) {
    int n = atoi(token.c_str() + 1);
    if (n >= 1 && n <= 24) return static_cast<WORD>(VK_F1 + n - 1);
  }
  if (token.size() == 4 && SameIgnoringCase(token.substr(0, 3), "NUM") &&
      isdigit(static_cast<unsigned char>(token[3])))
    return static_cast<WORD>(VK_NUMPAD0 + (token[3] - '0'));
  for (const KeyName& k : kKeyNames)
    if (SameIgnoringCase(token, k.name)) return k.vk;
  return 0;
}

// "CTRL+ALT+F5": modifiers (any order, any case) then one key. With modifiersOnly,
// "CTRL+ALT": modifiers alone.
bool ParseChord(const char* text, Chord* chord, bool modifiersOnly = false) {
  static const struct {
    const char* name;
    UINT flag;
  } kModifiers[] = {{"CTRL", MOD_CONTROL}, {"ALT", MOD_ALT}, {"WIN", MOD_WIN}, {"SHIFT", MOD_SHIFT}};
  chord->modifiers = 0;
  chord->vk = 0;
  std::string rest = text;
  for (;;) {
    size_t plus = rest.find('+', 1);  // a key of its own may be '+' in apostrophes
    bool last = plus == std::string::npos || rest[0] == '\'';
    if (last && !modifiersOnly) break;
    std::string part = rest.substr(0, plus);
    bool known = false;
    for (const auto& m : kModifiers)
      if (SameIgnoringCase(part, m.name)) {
        chord->modifiers |= m.flag;
        known = true;
      }
    if (!known) return false;
    if (last) return true;
    rest = rest.substr(plus + 1);
  }
  chord->vk = KeyCode(rest);
  return chord->vk != 0;
}

bool IsExtendedKey(WORD vk) {
  switch (vk) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_LWIN:
    case VK_RWIN:
    case VK_RCONTROL:
    case VK_RMENU:
      return true;
    default:
      return false;
  }
}

void FillKey(INPUT* input, WORD vk, bool up) {
  ZeroMemory(input, sizeof *input);
  input->type = INPUT_KEYBOARD;
  input->ki.wVk = vk;
  input->ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input->ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
}

std::wstring Widen(const char* utf8, UINT codePage = CP_UTF8) {
  int n = MultiByteToWideChar(codePage, 0, utf8, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(codePage, 0, utf8, -1, &out[0], n);
  return out;
}

std::string Narrow(const wchar_t* text, UINT codePage = CP_UTF8) {
  int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(codePage, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

void PrintBytes(const std::string& bytes) {
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fputc('\n', stdout);
}

// Calls test() every 20 ms until it is true or timeoutMs has passed.
template <typename Test>
bool WaitFor(DWORD timeoutMs, Test test) {
  DWORD start = GetTickCount();
  for (;;) {
    if (test()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
}

HWND FindTopLevel(const char* className) {
  return FindWindowW(Widen(className).c_str(), nullptr);
}

HWND NotepadEdit() {
  HWND notepad = FindWindowW(L"Notepad", nullptr);
  return notepad ? FindWindowExW(notepad, nullptr, L"Edit", nullptr) : nullptr;
}

// Windows queues the events of one SendInput call together, never interleaved with
// other input; Wine queues them one by one, so the program could react to a hotkey and
// type its own Ctrl chord in between this chord's key-ups (a Ctrl-up landing inside its
// Ctrl+C, or its release of a held Alt opening the application's menu bar). The
// program's thread is held still while the chord goes in, as on Windows.
UINT SendInputAtomically(UINT n, INPUT* inputs) {
  HANDLE program = nullptr;
  if (HWND window = FindWindowW(L"Tessaloranth", nullptr)) {
    program = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr));
    if (program && SuspendThread(program) == static_cast<DWORD>(-1)) {
      CloseHandle(program);
      program = nullptr;
    }
  }
  UINT sent = SendInput(n, inputs, sizeof inputs[0]);
  if (program) {
    ResumeThread(program);
    CloseHandle(program);
  }
  return sent;
}

const struct {
  UINT flag;
  WORD vk;
} kModifierKeys[] = {
    {MOD_CONTROL, VK_CONTROL}, {MOD_ALT, VK_MENU}, {MOD_SHIFT, VK_SHIFT}, {MOD_WIN, VK_LWIN}};

// Key-downs (up == false) or key-ups of the modifiers, in the order of kModifierKeys or,
// for key-ups, the reverse; returns how many records it wrote.
UINT FillModifiers(INPUT* inputs, UINT modifiers, bool up) {
  UINT n = 0;
  for (int i = 0; i < 4; ++i) {
    const auto& m = kModifierKeys[up ? 3 - i : i];
    if (modifiers & m.flag) FillKey(&inputs[n++], m.vk, up);
  }
  return n;
}

// Types the chord count times, gapMs apart.
int Keys(const char* text, int count, DWORD gapMs) {
  Chord chord;
  if (!ParseChord(text, &chord) || count < 1) {
    fprintf(stderr, "driver: no such chord: %s\n", text);
    return kMisuse;
  }
  INPUT inputs[10];
  UINT n = FillModifiers(inputs, chord.modifiers, false);
  FillKey(&inputs[n++], chord.vk, false);
  FillKey(&inputs[n++], chord.vk, true);
  n += FillModifiers(inputs + n, chord.modifiers, true);
  UINT sent = 0;
  for (int i = 0; i < count; ++i) {
    if (i) Sleep(gapMs);  // the user's pace between presses, not a wait for anything
    sent += SendInputAtomically(n, inputs);
  }
  printf("typed %s %d times (%u of %u key events)\n", text, count, sent, n * count);
  return sent == n * count ? 0 : 1;
}

// Presses (or lets go of) modifiers alone, as a user holding them down between taps.
int HoldModifiers(const char* text, bool up) {
  Chord chord;
  if (!ParseChord(text, &chord, true)) {
    fprintf(stderr, "driver: no such modifiers: %s\n", text);
    return kMisuse;
  }
  INPUT inputs[4];
  UINT n = FillModifiers(inputs, chord.modifiers, up);
  UINT sent = SendInputAtomically(n, inputs);
  printf("%s %s\n", up ? "released" : "holding", text);
  return sent == n ? 0 : 1;
}

// Types text into whatever has the focus, as Unicode key events; "\n" is the Return key
// (an edit control makes its own line break of it, and "\r" is skipped).
int Type(const char* utf8) {
  std::wstring text = Widen(utf8);
  UINT typed = 0;
  for (wchar_t c : text) {
    if (c == L'\r') continue;
    INPUT press[2];
    if (c == L'\n') {
      FillKey(&press[0], VK_RETURN, false);
      FillKey(&press[1], VK_RETURN, true);
    } else {
      for (int i = 0; i < 2; ++i) {
        ZeroMemory(&press[i], sizeof press[i]);
        press[i].type = INPUT_KEYBOARD;
        press[i].ki.wScan = static_cast<WORD>(c);
        press[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
      }
    }
    if (SendInput(2, press, sizeof press[0]) != 2) break;
    ++typed;
  }
  printf("typed %u characters\n", typed);
  return 0;
}

int Foreground(const char* className, DWORD timeoutMs) {
  HWND window = nullptr;
  if (!WaitFor(timeoutMs, [&] { return (window = FindTopLevel(className)) != nullptr; })) {
    printf("no window of class %s\n", className);
    return 1;
  }
  // Asking again while waiting covers a window manager that gives the focus back late.
  bool ok = WaitFor(timeoutMs, [&] {
    if (GetForegroundWindow() == window) return true;
    SetForegroundWindow(window);
    return GetForegroundWindow() == window;
  });
  printf(ok ? "%s is in the foreground\n" : "%s did not come to the foreground\n", className);
  return ok ? 0 : 1;
}

int WaitWindow(const char* className, DWORD timeoutMs, bool present) {
  bool ok = WaitFor(timeoutMs, [&] { return (FindTopLevel(className) != nullptr) == present; });
  printf("%s %s\n", className, ok == present ? "exists" : "does not exist");
  return ok ? 0 : 1;
}

// The shell shows a balloon as a visible top-level tooltip window with the balloon style.
BOOL CALLBACK FindBalloon(HWND window, LPARAM found) {
  wchar_t className[32];
  if (GetClassNameW(window, className, 32) && wcscmp(className, L"tooltips_class32") == 0 &&
      IsWindowVisible(window) && (GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The balloon's text: a tooltip answers WM_GETTEXT with the text it shows.
std::string BalloonText(HWND balloon) {
  wchar_t wide[512] = L"";
  SendMessageTimeoutW(balloon, WM_GETTEXT, ARRAYSIZE(wide), reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  wide[ARRAYSIZE(wide) - 1] = 0;
  char text[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// Waits for a balloon; with expected, for one whose text holds it.
int WaitBalloon(DWORD timeoutMs, const char* expected) {
  HWND balloon = nullptr;
  std::string text;
  bool ok = WaitFor(timeoutMs, [&] {
    balloon = nullptr;
    EnumWindows(FindBalloon, reinterpret_cast<LPARAM>(&balloon));
    if (!balloon) return false;
    text = BalloonText(balloon);
    return !expected || text.find(expected) != std::string::npos;
  });
  if (!ok) {
    if (balloon)
      printf("the balloon shown reads: %s\n", text.c_str());
    else
      printf("no balloon is shown\n");
    return 1;
  }
  RECT r;
  GetWindowRect(balloon, &r);
  printf("a balloon is shown at %ld,%ld, %ld x %ld: %s\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
         text.c_str());
  return 0;
}

int Close(const char* className) {
  HWND window = FindTopLevel(className);
  if (!window || !PostMessageW(window, WM_CLOSE, 0, 0)) {
    printf("no window of class %s to close\n", className);
    return 1;
  }
  printf("posted WM_CLOSE to %s\n", className);
  return 0;
}

// The driver opens the clipboard with a window of its own. Wine lets a second
// OpenClipboard(NULL) succeed while another thread holds the clipboard open with NULL, and
// the driver's CloseClipboard then closes it under the program, whose read fails
// (ERROR_CLIPBOARD_NOT_OPEN); Windows refuses the second opening instead.
HWND DriverWindow() {
  static HWND window =
      CreateWindowExW(0, L"STATIC", L"driver", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return window;
}

// The clipboard may be held for a moment by its owner; try again within a bound.
bool OpenClipboardSoon() {
  HWND owner = DriverWindow();
  return WaitFor(2000, [owner] { return OpenClipboard(owner) != FALSE; });
}

// The CF_TEXT bytes up to their NUL, bounded by the block's size.
bool ReadClipboardText(std::string* text) {
  if (!OpenClipboardSoon()) return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
      text->assign(bytes, strnlen(bytes, GlobalSize(data)));
      found = true;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return found;
}

bool ReadNotepadText(std::string* utf8) {
  HWND edit = NotepadEdit();
  if (!edit) return false;
  int length = static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  SendMessageW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]));
  *utf8 = Narrow(text.c_str());
  return true;
}

// Prints the text that read finds, or what is missing.
int PrintText(bool (*read)(std::string*), const char* missing) {
  std::string text;
  if (!read(&text)) {
    printf("%s\n", missing);
    return 1;
  }
  PrintBytes(text);
  return 0;
}

// Waits until the clipboard's CF_TEXT is TEXT turned to ANSI.
int WaitClipboard(const char* utf8, DWORD timeoutMs) {
  std::string want = Narrow(Widen(utf8).c_str(), CP_ACP), seen;
  bool ok = WaitFor(timeoutMs, [&] { return ReadClipboardText(&seen) && seen == want; });
  if (!ok) printf("the clipboard holds \"%s\"\n", seen.c_str());
  return ok ? 0 : 1;
}

int SetClipBytes(const std::string& ansi) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
  if (!block) return 1;
  memcpy(GlobalLock(block), ansi.c_str(), ansi.size() + 1);
  GlobalUnlock(block);
  bool ok = false;
  if (OpenClipboardSoon()) {
    ok = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
  }
  if (!ok) GlobalFree(block);  // otherwise the clipboard owns the block from here on
  printf(ok ? "clipboard set\n" : "the clipboard could not be set\n");
  return ok ? 0 : 1;
}

int SetClip(const char* utf8) {
  return SetClipBytes(Narrow(Widen(utf8).c_str(), CP_ACP));
}

// Waits until notepad's text is TEXT; prints what it holds when it does not get there.
int WaitNotepad(const char* utf8, DWORD timeoutMs) {
  std::string seen;
  bool ok = WaitFor(timeoutMs, [&] { return ReadNotepadText(&seen) && seen == utf8; });
  if (!ok) printf("notepad holds \"%s\"\n", seen.c_str());
  return ok ? 0 : 1;
}

int NotepadSet(const char* utf8) {
  HWND edit = NotepadEdit();
  if (!edit) {
    printf("no notepad\n");
    return 1;
  }
  std::wstring text = Widen(utf8);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(edit, EM_SETSEL, 0, -1);
  printf("notepad holds %d characters, all selected\n",
         static_cast<int>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)));
  return 0;
}

int HotkeyFree(const char* text) {
  Chord chord;
  if (!ParseChord(text, &chord)) {
    fprintf(stderr, "driver: no such chord: %s\n", text);
    return kMisuse;
  }
  const int id = 0x0BAD;
  if (RegisterHotKey(nullptr, id, chord.modifiers, chord.vk)) {
    UnregisterHotKey(nullptr, id);
    printf("%s is free\n", text);
    return 0;
  }
  printf("%s is taken: error %lu\n", text, GetLastError());
  return 1;
}

SOCKET UdpSocket() {
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return INVALID_SOCKET;
  return socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

bool ReadableNow(SOCKET s) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval noWait = {0, 0};
  return select(0, &readable, nullptr, nullptr, &noWait) == 1;
}

int PortFree(const char* portText) {
  SOCKET s = UdpSocket();
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(atoi(portText)));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  bool free = s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (free)
    printf("UDP port %s is free\n", portText);
  else
    printf("UDP port %s is taken: error %d\n", portText, WSAGetLastError());
  if (s != INVALID_SOCKET) closesocket(s);
  return free ? 0 : 1;
}

int SendUdp(const char* host, const char* portText, const char* utf8) {
  std::string payload = Narrow(Widen(utf8).c_str(), CP_ACP);
  payload.push_back('\0');  // as a CF_TEXT block would carry it
  SOCKET s = UdpSocket();
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(atoi(portText)));
  address.sin_addr.s_addr = inet_addr(host);
  int sent = s == INVALID_SOCKET ? -1
                                 : sendto(s, payload.data(), static_cast<int>(payload.size()), 0,
                                          reinterpret_cast<sockaddr*>(&address), sizeof address);
  printf("sent %d bytes to %s:%s\n", sent, host, portText);
  if (s != INVALID_SOCKET) closesocket(s);
  return sent == static_cast<int>(payload.size()) ? 0 : 1;
}

// Key-downs seen by the low-level hook of clip-hold, as hexadecimal virtual-key codes.
std::string KeysSeen;

LRESULT CALLBACK RecordKeyDown(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
    char hex[4];
    snprintf(hex, sizeof hex, " %02lX", reinterpret_cast<KBDLLHOOKSTRUCT*>(data)->vkCode & 0xFF);
    KeysSeen += hex;
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// A holder keeps what it holds until ms have passed or "driver close DriverHolder" posts
// WM_CLOSE to its hidden window, handling this thread's messages meanwhile (a low-level
// hook is called through them) and calling poll() every 20 ms at most.
template <typename Poll>
void HoldUntilClosed(DWORD ms, Poll poll) {
  WNDCLASSW holderClass;
  ZeroMemory(&holderClass, sizeof holderClass);
  holderClass.lpfnWndProc = DefWindowProcW;
  holderClass.hInstance = GetModuleHandleW(nullptr);
  holderClass.lpszClassName = L"DriverHolder";
  RegisterClassW(&holderClass);
  HWND holder = CreateWindowExW(0, L"DriverHolder", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                holderClass.hInstance, nullptr);
  DWORD start = GetTickCount();
  for (bool closed = false; !closed && GetTickCount() - start < ms;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_CLOSE) closed = true;
      DispatchMessageW(&message);
    }
    poll();
  }
  DestroyWindow(holder);
}

// Another program holding the clipboard open; the key-downs typed meanwhile are printed,
// so that a test can tell whether a Ctrl+V went in.
int ClipHold(DWORD ms) {
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, RecordKeyDown, GetModuleHandleW(nullptr), 0);
  if (!hook || !OpenClipboardSoon()) {
    printf("no keyboard hook, or the clipboard could not be opened\n");
    if (hook) UnhookWindowsHookEx(hook);
    return 1;
  }
  printf("clipboard held\n");
  fflush(stdout);
  HoldUntilClosed(ms, [] {});
  CloseClipboard();
  UnhookWindowsHookEx(hook);
  printf("clipboard released; key-downs while held:%s\n", KeysSeen.c_str());
  return 0;
}

// Another program holding a UDP port; prints each datagram that reaches it as it comes.
int PortHold(const char* portText, DWORD ms) {
  SOCKET s = UdpSocket();
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(atoi(portText)));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    printf("UDP port %s could not be bound: error %d\n", portText, WSAGetLastError());
    return 1;
  }
  printf("UDP port %s held\n", portText);
  fflush(stdout);
  int datagrams = 0;
  HoldUntilClosed(ms, [&] {
    static char buffer[65536];
    while (ReadableNow(s)) {
      int n = recv(s, buffer, sizeof buffer, 0);
      if (n < 0) break;
      printf("datagram %d of %d bytes\n", ++datagrams, n);
      fflush(stdout);
    }
  });
  closesocket(s);
  printf("UDP port %s released\n", portText);
  return 0;
}

HWND ProgramWindow() {
  return FindWindowW(L"Tessaloranth", nullptr);
}

HWND VisiblePopupMenu() {
  HWND popup = FindWindowW(L"#32768", nullptr);
  return popup && IsWindowVisible(popup) ? popup : nullptr;
}

// What the shell sends the program when the user releases the right button on its icon;
// the program's thread then tracks the popup menu until it is cancelled. The menu's items
// belong to that process and cannot be read from here, so its size is printed: every
// owner-drawn entry has the same height, which tells how many there are.
// Right-clicks the icon and waits for the popup; its size goes to *popupRect.
bool OpenTrayMenu(DWORD timeoutMs, RECT* popupRect) {
  HWND program = ProgramWindow();
  if (!program || !PostMessageW(program, 0x8001 /* WM_TRAYNOTIFY */, 0xC2ED8136u, WM_RBUTTONUP)) {
    printf("no program window to click\n");
    return false;
  }
  HWND popup = nullptr;
  if (!WaitFor(timeoutMs, [&] { return (popup = VisiblePopupMenu()) != nullptr; })) {
    printf("no popup menu opened\n");
    return false;
  }
  GetWindowRect(popup, popupRect);
  printf("a popup menu of %ld x %ld pixels\n", popupRect->right - popupRect->left,
         popupRect->bottom - popupRect->top);
  return true;
}

int TrayMenu(DWORD timeoutMs, bool leaveOpen) {
  RECT r;
  if (!OpenTrayMenu(timeoutMs, &r)) return 1;
  if (leaveOpen) return 0;
  SendMessageW(ProgramWindow(), WM_CANCELMODE, 0, 0);
  bool closed = WaitFor(timeoutMs, [] { return VisiblePopupMenu() == nullptr; });
  printf(closed ? "menu closed\n" : "the menu did not close\n");
  return closed ? 0 : 1;
}

// The slow application: each Ctrl+V it gets is carried out readDelayMs later, in order.
DWORD SlowReadDelayMs = 0;
DWORD SlowReadsDue[64];
int SlowReadsWaiting = 0;

LRESULT CALLBACK SlowTargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == 'V' && (GetKeyState(VK_CONTROL) & 0x8000) && SlowReadsWaiting < 64)
    SlowReadsDue[SlowReadsWaiting++] = GetTickCount() + SlowReadDelayMs;
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The clipboard's CF_UNICODETEXT in UTF-8: what an application that reads Unicode gets.
bool ReadClipboardUnicode(std::string* utf8) {
  if (!OpenClipboardSoon()) return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const wchar_t* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      std::wstring text(units, wcsnlen(units, GlobalSize(data) / sizeof(wchar_t)));
      *utf8 = Narrow(text.c_str());
      found = true;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return found;
}

int SlowTarget(DWORD readDelayMs, bool unicode) {
  SlowReadDelayMs = readDelayMs;
  WNDCLASSW targetClass;
  ZeroMemory(&targetClass, sizeof targetClass);
  targetClass.lpfnWndProc = SlowTargetProc;
  targetClass.hInstance = GetModuleHandleW(nullptr);
  targetClass.lpszClassName = L"SlowTarget";
  RegisterClassW(&targetClass);
  HWND target = CreateWindowExW(0, L"SlowTarget", L"Slow target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                200, nullptr, nullptr, targetClass.hInstance, nullptr);
  if (!target) return 1;
  printf("slow target ready\n");
  fflush(stdout);
  for (bool quit = false; !quit;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) quit = true;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    while (SlowReadsWaiting > 0 && static_cast<LONG>(GetTickCount() - SlowReadsDue[0]) >= 0) {
      std::string text;
      bool read = unicode ? ReadClipboardUnicode(&text) : ReadClipboardText(&text);
      printf("pasted %s\n", read ? text.c_str() : "<no text>");
      fflush(stdout);
      memmove(SlowReadsDue, SlowReadsDue + 1, sizeof SlowReadsDue[0] * --SlowReadsWaiting);
    }
  }
  DestroyWindow(target);
  return 0;
}

// The figures of the process that owns the top-level window of CLASS, as Windows counts
// them: private bytes (its commit charge), open handles, and GDI and USER objects.
int ProcessFigures(const char* className) {
  HWND window = FindTopLevel(className);
  DWORD processId = 0;
  if (!window || !GetWindowThreadProcessId(window, &processId)) {
    printf("no window of class %s\n", className);
    return 1;
  }
  // GetProcessMemoryInfo needs query and VM-read access; the other two query access.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) {
    printf("cannot open process %lu: error %lu\n", processId, GetLastError());
    return 1;
  }
  PROCESS_MEMORY_COUNTERS_EX memory;
  ZeroMemory(&memory, sizeof memory);
  memory.cb = sizeof memory;
  DWORD handles = 0;
  bool ok =
      GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory) &&
      GetProcessHandleCount(process, &handles);
  DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS), user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  if (!ok) {
    printf("no figures for process %lu: error %lu\n", processId, GetLastError());
    return 1;
  }
  // Both fields are the commit charge; Windows 7 and earlier fill PrivateUsage only, and
  // some runtimes PagefileUsage only. Handles and GUI objects print as the system counts
  // them (Wine counts none).
  SIZE_T privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
  printf("private %lu handles %lu gdi %lu user %lu\n", static_cast<unsigned long>(privateBytes), handles, gdi,
         user);
  return 0;
}

// Chooses "Paste from Network" (its command id follows the friends' entries and the
// separator) until a choice leaves the clipboard as it was: nothing was pending. Each
// command is sent, so it has been carried out when SendMessage returns. Prints each
// clip's CF_TEXT on a line of its own, then the count.
int PasteAll(const char* friendsText) {
  HWND program = ProgramWindow();
  if (!program) {
    printf("no program window\n");
    return 1;
  }
  WPARAM pasteEntry = PasteMenuId(static_cast<int32_t>(strtoul(friendsText, nullptr, 10)));
  int pasted = 0;
  for (;;) {
    DWORD before = GetClipboardSequenceNumber();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(program, WM_COMMAND, pasteEntry, 0, SMTO_NORMAL, 10000, &result)) {
      printf("the program did not answer\n");
      return 1;
    }
    if (GetClipboardSequenceNumber() == before) break;
    std::string text;
    if (!ReadClipboardText(&text)) {
      printf("no CF_TEXT after paste %d\n", pasted + 1);
      return 1;
    }
    PrintBytes(text);
    ++pasted;
  }
  printf("pasted %d clips\n", pasted);
  return 0;
}

// Sends the program the tray menu's command entry (sent, so it has been carried out on
// return) and prints what was chosen.
int ChooseEntry(WPARAM entry, const char* what) {
  HWND program = ProgramWindow();
  DWORD_PTR result = 0;
  if (!program || !SendMessageTimeoutW(program, WM_COMMAND, entry, 0, SMTO_NORMAL, 10000, &result)) {
    printf("the program did not answer\n");
    return 1;
  }
  printf("chose %s\n", what);
  return 0;
}

// Chooses friend INDEX's tray menu entry.
int ChooseFriend(const char* indexText) {
  std::string what = std::string("the entry of friend ") + indexText;
  return ChooseEntry(FriendMenuId(static_cast<int32_t>(strtoul(indexText, nullptr, 10))), what.c_str());
}

// Chooses "Paste from Network" once, with FRIENDS friends in the menu before it.
int ChoosePaste(const char* friendsText) {
  return ChooseEntry(PasteMenuId(static_cast<int32_t>(strtoul(friendsText, nullptr, 10))),
                     "Paste from Network");
}

// Prints what the shell reads from a shortcut (.lnk): its target as stored, its arguments
// and its working folder ("Start in").
int Link(const char* utf8Path) {
  HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  int rc = 1;
  if (SUCCEEDED(started) &&
      SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(Widen(utf8Path).c_str(), STGM_READ))) {
    wchar_t target[MAX_PATH] = L"", arguments[INFOTIPSIZE] = L"", folder[MAX_PATH] = L"";
    link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetArguments(arguments, INFOTIPSIZE);
    link->GetWorkingDirectory(folder, MAX_PATH);
    printf("target %s\narguments %s\nstart in %s\n", Narrow(target).c_str(), Narrow(arguments).c_str(),
           Narrow(folder).c_str());
    rc = 0;
  } else {
    printf("cannot read the shortcut %s\n", utf8Path);
  }
  if (file) file->Release();
  if (link) link->Release();
  if (SUCCEEDED(started)) CoUninitialize();
  return rc;
}

struct TextSearch {
  std::wstring want;
  bool found;
};

BOOL CALLBACK ControlHoldsText(HWND control, LPARAM param) {
  TextSearch* search = reinterpret_cast<TextSearch*>(param);
  wchar_t text[1024] = L"";
  DWORD_PTR length = 0;
  // Another process's control: WM_GETTEXT is carried across, GetWindowText is not.
  if (SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000,
                          &length) &&
      wcsstr(text, search->want.c_str()))
    search->found = true;
  return !search->found;
}

// Waits until a top-level window of CLASS has a control (at any depth) whose text holds
// TEXT: which page of a wizard is showing, say.
int WaitText(const char* className, const char* utf8, DWORD timeoutMs) {
  TextSearch search = {Widen(utf8), false};
  bool ok = WaitFor(timeoutMs, [&] {
    HWND window = FindTopLevel(className);
    if (window) EnumChildWindows(window, ControlHoldsText, reinterpret_cast<LPARAM>(&search));
    return search.found;
  });
  printf("%s \"%s\" in a window of class %s\n", ok ? "found" : "no", utf8, className);
  return ok ? 0 : 1;
}

// A clipboard viewer, as clipboard managers are: it reads the text of every new clipboard
// item at once and prints "viewer read TEXT" (or "viewer read <no text>") until closed.
LRESULT CALLBACK ViewerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0x031D /* WM_CLIPBOARDUPDATE */) {
    std::string text;
    printf("viewer read %s\n", ReadClipboardText(&text) ? text.c_str() : "<no text>");
    fflush(stdout);
    return 0;
  }
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int Viewer() {
  WNDCLASSW viewerClass;
  ZeroMemory(&viewerClass, sizeof viewerClass);
  viewerClass.lpfnWndProc = ViewerProc;
  viewerClass.hInstance = GetModuleHandleW(nullptr);
  viewerClass.lpszClassName = L"ClipViewer";
  RegisterClassW(&viewerClass);
  HWND viewer = CreateWindowExW(0, L"ClipViewer", L"Clipboard viewer", 0, 0, 0, 0, 0, nullptr, nullptr,
                                viewerClass.hInstance, nullptr);
  if (!viewer || !AddClipboardFormatListener(viewer)) return 1;
  printf("viewer ready\n");
  fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  RemoveClipboardFormatListener(viewer);
  DestroyWindow(viewer);
  return 0;
}

// What Windows sends at log off: WM_QUERYENDSESSION, whose answer is printed, then
// WM_ENDSESSION with the session ending.
int EndSession() {
  HWND program = ProgramWindow();
  DWORD_PTR answer = 0;
  if (!program || !SendMessageTimeoutW(program, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                       5000, &answer)) {
    printf("no program window answered\n");
    return 1;
  }
  printf("WM_QUERYENDSESSION answered %u\n", static_cast<unsigned>(answer));
  bool mayEnd = answer == TRUE;
  bool ended = SendMessageTimeoutW(program, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                                   &answer) != 0;
  printf(ended ? "WM_ENDSESSION answered\n" : "WM_ENDSESSION was not answered\n");
  return mayEnd && ended ? 0 : 1;
}

// The arguments after the command's name, and how many there are.
struct Args {
  char** at;
  int n;
  // The optional wait in ms at position i, or the default wait.
  DWORD Ms(int i) const { return n > i ? strtoul(at[i], nullptr, 10) : kDefaultWaitMs; }
  DWORD Number(int i) const { return strtoul(at[i], nullptr, 10); }
};

// Every command: its name, its arguments as the usage shows them, how many it takes, what
// it does (lines of the usage), and the function that does it.
struct DriverCommand {
  const char* name;
  const char* synopsis;
  int fewest, most;
  const char* help;
  int (*run)(const Args& a);
};
const DriverCommand kCommands[] = {
    {"keys", "CHORD [N GAP]", 1, 3, "type a chord (CTRL+ALT+F5, WIN+INS, CTRL+V, F5), N times GAP ms apart",
     [](const Args& a) {
       return a.n == 2 ? Usage() : Keys(a.at[0], a.n == 3 ? atoi(a.at[1]) : 1, a.n == 3 ? a.Number(2) : 0);
     }},
    {"hold", "MODIFIERS", 1, 1,
     "press modifiers (CTRL+ALT) and leave them down, as a user holding them would",
     [](const Args& a) { return HoldModifiers(a.at[0], false); }},
    {"release", "MODIFIERS", 1, 1, "let modifiers that hold pressed go up again",
     [](const Args& a) { return HoldModifiers(a.at[0], true); }},
    {"type", "TEXT", 1, 1, "type TEXT into the focused window, character by character",
     [](const Args& a) { return Type(a.at[0]); }},
    {"setclip-size", "N", 1, 1, "put N bytes of \"x\" (and the NUL) on the clipboard",
     [](const Args& a) { return SetClipBytes(std::string(a.Number(0), 'x')); }},
    {"choose-friend", "INDEX", 1, 1, "choose a friend's tray menu entry",
     [](const Args& a) { return ChooseFriend(a.at[0]); }},
    {"wait-balloon", "[ms [TEXT]]", 0, 2,
     "wait until the shell shows a balloon (holding TEXT); print its text",
     [](const Args& a) { return WaitBalloon(a.Ms(0), a.n >= 2 ? a.at[1] : nullptr); }},
    {"foreground", "CLASS [ms]", 1, 2, "bring a top-level window of CLASS to the foreground",
     [](const Args& a) { return Foreground(a.at[0], a.Ms(1)); }},
    {"wait-window", "CLASS [ms]", 1, 2, "wait until a top-level window of CLASS exists",
     [](const Args& a) { return WaitWindow(a.at[0], a.Ms(1), true); }},
    {"wait-gone", "CLASS [ms]", 1, 2, "wait until no top-level window of CLASS exists",
     [](const Args& a) { return WaitWindow(a.at[0], a.Ms(1), false); }},
    {"close", "CLASS", 1, 1, "post WM_CLOSE to the top-level window of CLASS",
     [](const Args& a) { return Close(a.at[0]); }},
    {"clipboard", "", 0, 0, "print the CF_TEXT bytes of the clipboard",
     [](const Args&) { return PrintText(ReadClipboardText, "no CF_TEXT on the clipboard"); }},
    {"wait-clipboard", "TEXT [ms]", 1, 2, "wait until the clipboard's CF_TEXT is TEXT",
     [](const Args& a) { return WaitClipboard(a.at[0], a.Ms(1)); }},
    {"setclip", "TEXT", 1, 1, "put TEXT on the clipboard as CF_TEXT",
     [](const Args& a) { return SetClip(a.at[0]); }},
    {"notepad-text", "", 0, 0, "print the text of notepad's edit control (UTF-8)",
     [](const Args&) { return PrintText(ReadNotepadText, "no notepad"); }},
    {"wait-notepad", "TEXT [ms]", 1, 2, "wait until notepad's text is TEXT",
     [](const Args& a) { return WaitNotepad(a.at[0], a.Ms(1)); }},
    {"notepad-set", "TEXT", 1, 1, "set notepad's text and select all of it",
     [](const Args& a) { return NotepadSet(a.at[0]); }},
    {"code-page", "", 0, 0, "print the ANSI code page of this computer's programs",
     [](const Args&) { printf("ANSI code page %u\n", GetACP()); return 0; }},
    {"hotkey-free", "CHORD", 1, 1, "exit 0 when nobody holds the chord as a hotkey",
     [](const Args& a) { return HotkeyFree(a.at[0]); }},
    {"port-free", "PORT", 1, 1, "exit 0 when UDP PORT can be bound on all interfaces",
     [](const Args& a) { return PortFree(a.at[0]); }},
    {"send-udp", "HOST PORT TEXT", 3, 3, "send TEXT (UTF-8 turned to ANSI) as one datagram",
     [](const Args& a) { return SendUdp(a.at[0], a.at[1], a.at[2]); }},
    {"clip-hold", "MS", 1, 1,
     "keep the clipboard open, as a busy program would, and report the keys pressed meanwhile",
     [](const Args& a) { return ClipHold(a.Number(0)); }},
    {"port-hold", "PORT MS", 2, 2,
     "keep UDP PORT bound; report each datagram that reaches it\n"
     "(a holder ends after MS ms, or at \"close DriverHolder\")",
     [](const Args& a) { return PortHold(a.at[0], a.Number(1)); }},
    {"tray-menu", "[ms] [open]", 0, 2,
     "right-click the tray icon; report the menu, then close it\n"
     "(or, with \"open\", leave it open for a screenshot)",
     [](const Args& a) { return TrayMenu(a.Ms(0), a.n >= 2 && std::strcmp(a.at[1], "open") == 0); }},
    {"open-menu", "[ms]", 0, 1, "right-click the tray icon and leave its menu open",
     [](const Args& a) { return TrayMenu(a.Ms(0), true); }},
    {"slow-target", "MS [unicode]", 1, 2,
     "a window that reads the clipboard MS ms after each Ctrl+V it gets, as a slow\n"
     "application would, and prints each text on a line (ends at \"close SlowTarget\");\n"
     "CF_TEXT, or with \"unicode\" CF_UNICODETEXT in UTF-8",
     [](const Args& a) { return SlowTarget(a.Number(0), a.n == 2 && std::strcmp(a.at[1], "unicode") == 0); }},
    {"process-figures", "CLASS", 1, 1,
     "print the private bytes, handles, GDI and USER objects of the process that owns\n"
     "the top-level window of CLASS",
     [](const Args& a) { return ProcessFigures(a.at[0]); }},
    {"viewer", "", 0, 0,
     "a clipboard viewer: reads every new clipboard item at once and prints \"viewer read TEXT\"\n"
     "(ends at \"close ClipViewer\")",
     [](const Args&) { return Viewer(); }},
    {"end-session", "", 0, 0, "send the program WM_QUERYENDSESSION and WM_ENDSESSION, as at log off",
     [](const Args&) { return EndSession(); }},
    {"choose-paste", "FRIENDS", 1, 1, "choose \"Paste from Network\" once",
     [](const Args& a) { return ChoosePaste(a.at[0]); }},
    {"paste-all", "FRIENDS", 1, 1,
     "choose \"Paste from Network\" until nothing is pending; print each clip's text on a\n"
     "line of its own",
     [](const Args& a) { return PasteAll(a.at[0]); }},
    {"link", "PATH", 1, 1, "print a shortcut's target, arguments and working folder",
     [](const Args& a) { return Link(a.at[0]); }},
    {"wait-text", "CLASS TEXT [ms]", 2, 3, "wait until a window of CLASS shows a control holding TEXT",
     [](const Args& a) { return WaitText(a.at[0], a.at[1], a.Ms(2)); }},
};

// Prints every command of the table with what it does, and returns the misuse exit code.
int Usage() {
  fprintf(stderr, "usage: driver COMMAND [ARGUMENTS]\n");
  for (const DriverCommand& c : kCommands) {
    char head[64];
    snprintf(head, sizeof head, "%s %s", c.name, c.synopsis);
    fprintf(stderr, "  %-30s", head);
    for (const char* line = c.help; *line;) {
      const char* end = std::strchr(line, '\n');
      int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
      fprintf(stderr, "%s%.*s\n", line == c.help ? "" : "                                ", length, line);
      line += length + (end ? 1 : 0);
    }
  }
  fprintf(stderr,
          "Texts on the command line and on stdout are UTF-8. Exit code 0 on success, 1 on failure,\n"
          "2 on misuse.\n");
  return kMisuse;
}

}  // namespace

int main() {
  // Arguments are taken as UTF-16 from the platform and handed on as UTF-8, so that texts
  // outside the ANSI code page are not mangled before the commands see them.
  int argc = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string storage[8];
  char* argv[8] = {};
  if (argc > 8) return Usage();
  for (int i = 0; i < argc; ++i) {
    storage[i] = Narrow(wide[i]);
    argv[i] = &storage[i][0];
  }
  LocalFree(wide);
  if (argc < 2) return Usage();
  _setmode(_fileno(stdout), _O_BINARY);  // texts are printed byte for byte, no CR added

  for (const DriverCommand& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    Args args = {argv + 2, argc - 2};
    if (args.n < c.fewest || args.n > c.most) break;
    int rc = c.run(args);
    fflush(stdout);
    return rc;
  }
  return Usage();
}
