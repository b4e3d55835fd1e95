// Receipts on the sender's side, in-process: a window that dispatches the receipt message
// and timer as the program's does, a friend on loopback played by a test socket. A
// confirmed clip shows nothing and names the friend in the tip; a friend that never
// answered gets the clip once and one balloon; one that answered before gets the clip
// again on schedule and a balloon when none of the copies is confirmed; a receipt from
// another address, or with a wrong tag under a key, confirms nothing.
#include "transfer/receipts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/main_window_handle.h"
#include "base/platform_crypto.h"
#include "config/config.h"
#include "config/friend_table.h"
#include "transfer/receipt.h"
#include "transfer/receipt_wait.h"
#include "transfer/sockets.h"
#include "transfer_fixture.h"
#include "tray/notify.h"
#include "tray/tray_icon.h"

namespace {

LRESULT CALLBACK ReceiptWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RECEIPT) {
    TakeReceiptMessage();
    return 0;
  }
  if (message == WM_TIMER && wParam == IDT_RECEIPT) {
    ContinueReceiptWaits();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND ReceiptWindow() {
  static HWND window = nullptr;
  if (window) return window;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = ReceiptWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ReceiptTestWindow";
  RegisterClassW(&windowClass);
  window = CreateWindowExW(0, L"ReceiptTestWindow", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return window;
}

// Pumps the window's messages until condition holds, at most timeoutMs.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (condition()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// The request id of a datagram, or an empty text when it has none.
std::string IdOf(const std::string& datagram) {
  uint8_t id[kRequestIdSize];
  if (!FindRequestId(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size(), id)) return "";
  return std::string(reinterpret_cast<char*>(id), kRequestIdSize);
}

class Receipts : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::StartProgram();
    MainWindow = ReceiptWindow();
    peer = fixture::BoundUdpSocket(1, &port);
    ASSERT_NE(peer, INVALID_SOCKET);
    SendSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    fixture::SetFriends({{"Peer", fixture::Loopback(1), SendSocket}});
    ConfiguredPort = port;
    ASSERT_TRUE(ListenForReceipts(MainWindow));
  }
  void TearDown() override {
    EndReceiptWaits();
    SharedKeyStatus = kNoSharedKey;
    closesocket(peer);
    closesocket(SendSocket);
    SendSocket = INVALID_SOCKET;
    ReleaseFriendTable();
  }
  // Sends text to the peer; the datagram the peer got, empty when none came.
  std::string SendAndReceive(const std::string& text) {
    fixture::PutOnClipboard(nullptr, text + '\0');
    fixture::Send(0, false);
    return NextDatagram(3000);
  }
  std::string NextDatagram(DWORD timeoutMs) {
    std::string payload;
    if (!PumpUntil([&] { return fixture::ReceiveFrom(peer, &payload, 0); }, timeoutMs)) payload.clear();
    return payload;
  }
  // Sends a receipt to the send socket from socket from.
  void Answer(SOCKET from, const std::string& receipt) {
    sockaddr_in to;
    int length = sizeof to;
    getsockname(SendSocket, reinterpret_cast<sockaddr*>(&to), &length);
    to.sin_addr.s_addr = htonl(fixture::Loopback(1));
    sendto(from, receipt.data(), static_cast<int>(receipt.size()), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
  }
  SOCKET peer = INVALID_SOCKET;
  uint16_t port = 0;
};

TEST_F(Receipts, ConfirmedOnceThenResentAndReported) {
  // Never confirmed: the clip goes once, and one balloon says so.
  std::string first = SendAndReceive("first");
  ASSERT_FALSE(IdOf(first).empty()) << "the clip asks for a receipt";
  EXPECT_EQ(first.substr(0, 10), std::string("first\0TSX1", 10));
  auto noticeStarts = [](const char16_t* start) {
    return [start] { return std::u16string(LatestNotice()).rfind(start, 0) == 0; };
  };
  EXPECT_TRUE(PumpUntil(noticeStarts(u"No receipt from Peer at 127.0.0.1."), 4000));
  EXPECT_TRUE(NextDatagram(0).empty()) << "no copies for a friend that never answered";

  // Confirmed: nothing is said, and the tip names the friend. A receipt from another
  // address, or for another id, confirms nothing.
  std::string second = SendAndReceive("second");
  uint16_t otherPort = 0;
  SOCKET stranger = fixture::BoundUdpSocket(2, &otherPort);
  Answer(stranger, std::string("\0TSR1", 5) + IdOf(second));
  Answer(peer, std::string("\0TSR1", 5) + std::string(kRequestIdSize, 'x'));
  Answer(peer, std::string("\0TSR1", 5) + IdOf(second));
  EXPECT_TRUE(PumpUntil(
      [] { return std::wstring(CurrentTrayTip()).find(L"Sent to Peer at") != std::wstring::npos; }, 2000))
      << "the tip names the friend";
  closesocket(stranger);

  // Not confirmed after that: three copies, then the balloon, within 3 s of the send.
  DWORD start = GetTickCount();
  std::string third = SendAndReceive("third");
  for (int copy = 0; copy < 3; ++copy) EXPECT_EQ(NextDatagram(1500), third) << copy;
  EXPECT_TRUE(
      PumpUntil(noticeStarts(u"Not delivered to Peer: no answer from 127.0.0.1. Is that computer on"), 2000));
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_TRUE(NextDatagram(0).empty());
}

// With a key a receipt must carry the tag under it: one without, or with another, is ignored.
TEST_F(Receipts, KeyedReceiptNeedsItsTag) {
  ASSERT_TRUE(StartPlatformCrypto());
  SharedKeyStatus = kSharedKeyReady;
  EncryptClips = false;
  memset(SharedKey, 0x42, sizeof SharedKey);
  std::string first = SendAndReceive("keyed");
  ASSERT_FALSE(IdOf(first).empty());
  uint8_t tagged[kKeyedReceiptSize];
  uint8_t id[kRequestIdSize];
  memcpy(id, IdOf(first).data(), kRequestIdSize);
  ASSERT_EQ(BuildReceipt(tagged, id, PlatformHmacSha256, SharedKey, kSharedKeySize), kKeyedReceiptSize);
  std::string good(reinterpret_cast<char*>(tagged), kKeyedReceiptSize), bad = good;
  bad.back() ^= 1;
  Answer(peer, good.substr(0, kReceiptSize));
  Answer(peer, bad);
  EXPECT_TRUE(
      PumpUntil([] { return std::u16string(LatestNotice()).rfind(u"No receipt from Peer", 0) == 0; }, 4000))
      << "the untagged and the wrongly tagged receipt confirmed nothing";
  std::string second = SendAndReceive("keyed again");
  memcpy(id, IdOf(second).data(), kRequestIdSize);
  BuildReceipt(tagged, id, PlatformHmacSha256, SharedKey, kSharedKeySize);
  Answer(peer, std::string(reinterpret_cast<char*>(tagged), kKeyedReceiptSize));
  EXPECT_TRUE(PumpUntil(
      [] { return std::wstring(CurrentTrayTip()).find(L"Sent to Peer at") != std::wstring::npos; }, 2000));
}

}  // namespace
