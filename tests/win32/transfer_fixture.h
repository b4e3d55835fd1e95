// Helpers of the in-process tests of sending, receiving, pasting and announcing:
// loopback sockets, the friend table, the clipboard, message pumping and a window
// that records the keys it receives.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/transfer_notices.h"
#include "base/main_window_handle.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "host_window.h"
#include "transfer/clip_queue.h"
#include "transfer/paste.h"
#include "transfer/send.h"
#include "wait_until.h"
#include "win32_test_util.h"

namespace fixture {

// Winsock and a hidden stand-in for the main window, once per test program.
inline void StartProgram() {
  static bool started = false;
  if (started) return;
  started = true;
  WSADATA winsock;
  WSAStartup(MAKEWORD(2, 2), &winsock);
  if (!MainWindow) MainWindow = CreateHostWindow();
}

// A press of the paste hotkey (typed) or entry, and a send, with their reports shown as
// the program's window shows them.
inline void Paste(bool typed) {
  ShowPasteReport(PasteFromNetwork(typed));
}
inline void Send(int32_t index, bool copy) {
  ShowSendReport(index, SendClipboardToFriend(index, copy));
}

// As StartProgram, for the tests that paste: the stand-in answers the clipboard owner's
// messages and the paste's timer as the program's window does.
inline void StartPasting() {
  StartProgram();
  HostClipboardOwner = AnswerClipboardOwnerMessage;
  HostPasteTimer = [] { ShowPasteReport(ContinuePastes()); };
}

inline uint32_t Loopback(uint8_t last) {
  return 0x7F000000u | last;
}

// A UDP socket bound to 127.0.0.x on a port the system picks, so that tests running
// side by side never meet; *port receives it.
inline SOCKET BoundUdpSocket(uint8_t lastByte, uint16_t* port) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address;
  ZeroMemory(&address, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(Loopback(lastByte));
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  if (port) *port = ntohs(address.sin_port);
  return s;
}

inline void SendTo(SOCKET from, uint16_t port, const std::string& payload) {
  sockaddr_in to;
  ZeroMemory(&to, sizeof to);
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(Loopback(1));
  sendto(from, payload.data(), static_cast<int>(payload.size()), 0, reinterpret_cast<sockaddr*>(&to),
         sizeof to);
}

// Waits up to timeoutMs for one datagram; false when none came.
inline bool ReceiveFrom(SOCKET s, std::string* payload, DWORD timeoutMs = 3000) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval wait = {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &wait) != 1) return false;
  char buffer[70000];
  int n = recv(s, buffer, sizeof buffer, 0);
  if (n < 0) return false;
  payload->assign(buffer, static_cast<size_t>(n));
  return true;
}

struct TestFriend {
  const char* name;
  uint32_t address;
  SOCKET sendSocket;  // INVALID_SOCKET: a friend who only sends to us; any other: sendable
};

// The names must outlive the table. A test that sends also sets SendSocket.
inline void SetFriends(const std::vector<TestFriend>& entries) {
  ReleaseFriendTable();
  for (const TestFriend& e : entries) {
    int32_t i = AppendFriend(&Friends);
    Friends.items[i] = Friend{const_cast<char*>(e.name),
                              const_cast<char*>(""),
                              e.address,
                              0,
                              e.sendSocket == INVALID_SOCKET ? kReachReceiveOnly : kReachSendable,
                              HotkeySpec{0, 0}};
  }
}

inline void EnqueueBytes(const std::string& payload, int32_t sender) {
  uint8_t* clip = NewReceivedClip(static_cast<uint32_t>(payload.size()));
  if (!payload.empty()) memcpy(clip, payload.data(), payload.size());
  SetClipCount(clip, static_cast<uint32_t>(payload.size()));
  LockPendingClips();
  EnqueueClip(clip, sender);
  UnlockPendingClips();
}

inline std::string OldestClip() {
  uint8_t* clip = nullptr;
  int32_t sender = 0;
  LockPendingClips();
  bool have = PeekOldestClip(&clip, &sender);
  std::string bytes = have ? std::string(reinterpret_cast<char*>(clip), ClipCount(clip)) : "<none>";
  UnlockPendingClips();
  return bytes;
}

// Opens the clipboard to read it, trying for up to a second: Wine's own clipboard
// manager reads each new clip for a moment, as a clipboard viewer does. The waits answer
// sent messages (render requests from the test's own windows among them).
inline bool OpenClipboardToRead() {
  DWORD start = GetTickCount();
  while (!OpenClipboard(nullptr)) {
    if (GetTickCount() - start > 1000) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return true;
}

// The CF_TEXT block, whole (GlobalSize bytes), or "<none>".
inline std::string ClipboardBlock() {
  std::string bytes = "<none>";
  if (!OpenClipboardToRead()) return "<busy>";
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    SIZE_T size = GlobalSize(block);
    if (const void* p = GlobalLock(block)) bytes.assign(static_cast<const char*>(p), size);
    GlobalUnlock(block);
  }
  CloseClipboard();
  return bytes;
}

// Places blocks of the given formats in this order, as a copying application would.
inline void PutFormatsOnClipboard(HWND owner, const std::vector<std::pair<UINT, std::string>>& blocks) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  for (const auto& format : blocks) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, format.second.size());
    memcpy(GlobalLock(memory), format.second.data(), format.second.size());
    GlobalUnlock(memory);
    SetClipboardData(format.first, memory);
  }
  CloseClipboard();
}

inline void PutOnClipboard(HWND owner, const std::string& block) {
  PutFormatsOnClipboard(owner, {{CF_TEXT, block}});
}

// A CF_UNICODETEXT block of the text and its NUL.
inline std::string UnicodeBlock(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
}

// The clipboard's CF_UNICODETEXT up to its NUL, or u"<none>".
inline std::u16string ClipboardUnicode() {
  std::u16string text = u"<none>";
  if (!OpenClipboardToRead()) return u"<busy>";
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    if (const char16_t* p = static_cast<const char16_t*>(GlobalLock(block))) text = p;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

// The clipboard's CF_LOCALE, or 0.
inline LCID ClipboardLocale() {
  LCID locale = 0;
  if (!OpenClipboardToRead()) return 0;
  if (HANDLE block = GetClipboardData(CF_LOCALE)) {
    if (const LCID* p = static_cast<const LCID*>(GlobalLock(block))) locale = *p;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return locale;
}

inline void PumpPending() {
  WaitUntil([] { return true; }, 0);
}

// One key message as a focused window saw it, with the keys down at that moment.
struct KeyEvent {
  UINT message;
  WPARAM key;
  bool ctrl, shift, win, alt;
  std::string clipboard;  // CF_TEXT when the key came (read on key-down only)
};

inline std::vector<KeyEvent>& RecordedKeys() {
  static std::vector<KeyEvent> keys;
  return keys;
}

inline bool Down(int key) {
  return (GetKeyState(key) & 0x8000) != 0;
}

inline LRESULT CALLBACK KeyRecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) {
    KeyEvent e = {message,       wParam, Down(VK_CONTROL), Down(VK_SHIFT), Down(VK_LWIN) || Down(VK_RWIN),
                  Down(VK_MENU), ""};
    if (message == WM_KEYDOWN) e.clipboard = ClipboardBlock();
    RecordedKeys().push_back(e);
    return 0;  // no menu mode from a lone Alt
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A visible window that takes the keyboard focus and records the keys it receives from
// now on. It lives as long as the test program: destroying a focused window costs
// Wine about 2 s.
inline HWND FocusKeyRecorder() {
  static HWND hwnd = nullptr;
  if (!hwnd) {
    hwnd = CreateTestWindow(L"TessKeyRecorder", KeyRecorderProc);
  }
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  WaitUntil([] { return GetForegroundWindow() == hwnd && GetFocus() == hwnd; });
  RecordedKeys().clear();
  return hwnd;
}

}  // namespace fixture
