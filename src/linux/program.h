// The running program: reads the ini, grabs the hotkeys, receives, sends, pastes and
// answers the commands; the tray shows what happens.
#pragma once

#include <QClipboard>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "linux/command_channel.h"
#include "linux/core_adapter.h"
#include "linux/udp_send.h"
#include "linux/xdg_paths.h"
#include "transfer/paste_pacing.h"

class DesktopKeys;
class QSocketNotifier;
class Receiver;
class Tray;

class Program : public QObject {
  Q_OBJECT

 public:
  Program(const XdgEnvironment& env, const std::string& iniPath, QObject* parent);
  ~Program() override;
  // Takes the command socket first, so that a second start ends before it touches
  // anything. False with *alreadyRunning, or with a reason in *error.
  bool start(bool* alreadyRunning, std::string* error);

 private:
  enum class Source { kSelection, kClipboard };
  void loadIni();
  void grabHotkeys();
  SendOutcome send(int index, Source source);
  void hotkey(int id);
  void pressPaste(bool typesPaste);
  void drivePastes();
  void clipRead();
  void clipboardChanged(QClipboard::Mode mode);
  // The clip on the clipboard, not read, goes back to the head of the queue; with
  // withdraw it also leaves the clipboard while this program still owns it.
  void takeBackClip(bool withdraw);
  void releaseClipOnClipboard();
  void arrived(const QString& senderName, const QString& text, int count);
  void updateTip();
  // Receipts: the send socket bound so that it can read them, the receipts read, the
  // resends and waits that ran out, and the timer set for the next step.
  bool listenForReceipts();
  void readReceipts();
  void continueReceipts();
  void scheduleReceipts();
  CommandReply command(const std::vector<std::string>& words);
  std::string takeOldestText(bool* found);

  XdgEnvironment env_;
  std::string iniPath_;
  LinuxSettings settings_;
  SharedKeyUse key_;
  int sendFd_ = -1;
  CommandServer* commands_ = nullptr;
  Tray* tray_ = nullptr;
  Receiver* receiver_ = nullptr;
  DesktopKeys* keys_ = nullptr;
  PastePacing pacing_ = {};
  uint8_t* clipOnClipboard_ = nullptr;  // a copy of the clip last handed over; ours
  int32_t clipSender_ = -1;
  QTimer pasteTimer_;
  ReceiptSender receipts_;
  bool receiptsHeard_ = false;                  // clips ask for receipts
  QSocketNotifier* receiptNotifier_ = nullptr;  // on sendFd_
  QTimer receiptTimer_;
  std::string latestArrival_;
  uint32_t portNotBound_ = 0;  // the port, when it could not be bound: nothing is received
  std::vector<std::string> startupNotices_;
};
