#include "linux/program.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <functional>

#include "linux/desktop_keys.h"
#include "linux/ini_file.h"
#include "linux/receiver.h"
#include "linux/tray.h"
#include "base/platform_crypto.h"
#include "base/received_clip.h"
#include "transfer/clip_queue.h"
#include "tray/notice_text.h"

namespace {

const int kPasteHotkeyId = -1;

// A received clip on the clipboard that tells when another program reads it, so that
// the next paste waits until the window that got Ctrl+V has taken this one.
class WatchedText : public QMimeData {
 public:
  WatchedText(const QString& text, std::function<void()> onRead) : onRead_(std::move(onRead)) {
    setText(text);
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (onRead_) {
      auto read = std::move(onRead_);
      onRead_ = nullptr;
      QMetaObject::invokeMethod(QCoreApplication::instance(), read, Qt::QueuedConnection);
    }
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  mutable std::function<void()> onRead_;
};

uint32_t Ticks() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<uint32_t>(clock.elapsed());
}

}  // namespace

Program::Program(const XdgEnvironment& env, const std::string& iniPath, QObject* parent)
    : QObject(parent), env_(env), iniPath_(iniPath) {
  pasteTimer_.setSingleShot(true);
  connect(&pasteTimer_, &QTimer::timeout, this, &Program::drivePastes);
  receiptTimer_.setSingleShot(true);
  receiptTimer_.setTimerType(Qt::PreciseTimer);
  connect(&receiptTimer_, &QTimer::timeout, this, &Program::continueReceipts);
}

Program::~Program() {
  releaseClipOnClipboard();
  if (keys_) keys_->ungrabAll();
  delete receiptNotifier_;  // before its socket goes
  if (sendFd_ >= 0) close(sendFd_);
  ReleasePendingClips();
}

bool Program::start(bool* alreadyRunning, std::string* error) {
  commands_ = new CommandServer(
      CommandFolder(env_), [this](const std::vector<std::string>& words) { return command(words); }, this);
  if (!commands_->start(alreadyRunning, error)) return false;

  loadIni();
  sendFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  receiptsHeard_ = listenForReceipts();
  receiver_ = new Receiver(settings_, key_, this);
  std::string portError;
  if (!receiver_->start(&portError)) {
    startupNotices_.push_back(portError + "; no clips can arrive.");
    portNotBound_ = static_cast<uint32_t>(settings_.config->port);
  }
  connect(receiver_, &Receiver::arrived, this, &Program::arrived);
  connect(receiver_, &Receiver::refused, this, &Program::updateTip);

  keys_ = MakeDesktopKeys(this);
  connect(keys_, &DesktopKeys::activated, this, &Program::hotkey);
  grabHotkeys();

  tray_ = new Tray(this);
  tray_->setEntries(settings_, AutostartOn(env_));
  connect(tray_, &Tray::friendChosen, this, [this](int index) { send(index, Source::kClipboard); });
  connect(tray_, &Tray::pasteChosen, this, [this] { pressPaste(false); });
  connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &Program::clipboardChanged);
  connect(tray_, &Tray::autostartChosen, this, [this](bool on) {
    std::string why;
    if (!SetAutostart(env_, QCoreApplication::applicationFilePath().toStdString(), on, &why))
      tray_->notify(QString::fromStdString(why));
    tray_->setAutostartChecked(AutostartOn(env_));
  });
  connect(tray_, &Tray::aboutChosen, this,
          [] { QMessageBox::about(nullptr, "About Tessaloranth", QString::fromStdString(AboutText())); });
  connect(tray_, &Tray::exitChosen, qApp, &QCoreApplication::quit);
  updateTip();

  std::string problems = ProblemsText(settings_);
  if (!problems.empty()) startupNotices_.push_back(problems);
  for (const std::string& notice : startupNotices_) tray_->notify(QString::fromStdString(notice));
  return true;
}

void Program::loadIni() {
  IniFile ini = LoadIniFile(iniPath_, true);
  if (ini.created)
    startupNotices_.push_back("Tessaloranth.ini was written at " + ini.path +
                              ": list your friends there and start Tessaloranth again.");
  if (ini.missing && !ini.created) startupNotices_.push_back(ini.error + "; running without friends.");
  settings_ = SettingsOf(&ini);
  if (settings_.config->sharedKey == kKeyGiven && ini.othersMayRead)
    startupNotices_.push_back(ini.path + " holds a SharedKey and others may read it: run chmod 600 on it.");
  key_ = UseSharedKey(&settings_);
  if (settings_.config->sharedKey == kKeyGiven && !key_.ready)
    startupNotices_.push_back("The SharedKey could not be used: nothing is sent and every clip is refused.");
}

void Program::grabHotkeys() {
  auto grab = [this](int id, const HotkeySpec& chord) {
    DesktopKeys::Grab result = keys_->grab(id, chord);
    if (result == DesktopKeys::Grab::kTaken || result == DesktopKeys::Grab::kNoSuchKey)
      NoteHotkeyUnavailable(&settings_, id, result == DesktopKeys::Grab::kTaken);
  };
  if (!keys_->available()) {
    startupNotices_.push_back(
        "No global hotkeys on this desktop: bind the commands \"tessaloranth send NAME\" and "
        "\"tessaloranth paste\" to keys in the desktop's settings.");
    return;
  }
  const Configuration& config = *settings_.config;
  if (config.pasteHotkey.keyCode != 0) grab(kPasteHotkeyId, config.pasteHotkey);
  for (int32_t i = 0; i < settings_.friendCount(); ++i) {
    const Friend& f = settings_.friendAt(i);
    if (f.hotkeyId != 0 && f.reach == kReachSendable) grab(i, f.hotkey);
  }
}

SendOutcome Program::send(int index, Source source) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  bool selection = source == Source::kSelection;
  std::string text =
      clipboard
          ->text(selection && clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard)
          .toStdString();
  SendOutcome outcome;
  if (selection && text.empty()) {
    // With nothing selected nothing is sent: the clipboard's older text is not what the
    // user chose.
    outcome.failure = kSendNothingCopied;
  } else {
    outcome = SendClip(sendFd_, settings_, key_, index, text, receiptsHeard_ ? &receipts_ : nullptr);
    scheduleReceipts();
  }
  if (!outcome.sent) tray_->notify(QString::fromStdString(SendFailureText(settings_, index, outcome)));
  return outcome;
}

void Program::hotkey(int id) {
  if (id == kPasteHotkeyId) {
    pressPaste(true);
  } else {
    send(id, Source::kSelection);
  }
}

void Program::pressPaste(bool typesPaste) {
  PressPaste(&pacing_, typesPaste);
  drivePastes();
}

void Program::drivePastes() {
  bool typesPaste = false;
  // A read that never came holds back no more, and its clip is first in line again.
  if (ReadWaitRanOut(&pacing_, Ticks())) takeBackClip(true);
  while (NextPaste(&pacing_, &typesPaste)) {
    struct Context {
      Program* program;
      bool typed;
    } context = {this, typesPaste};
    HandOverResult result = HandOverOldestClip(
        [](const uint8_t* clip, int32_t sender, void* data) {
          auto* c = static_cast<Context*>(data);
          Program* program = c->program;
          // The queue releases its clip once it is handed over: a copy stays here until
          // the clip has been read, so that an unread one can go back to the queue.
          uint8_t* copy = CopyReceivedClip(clip);
          if (!copy) return false;
          QString text =
              QString::fromStdString(ClipText(clip, ClipCount(clip), program->settings_.codePageName));
          // A clip only put on the clipboard holds back no other paste.
          std::function<void()> onRead;
          if (c->typed) onRead = [program] { program->clipRead(); };
          program->releaseClipOnClipboard();
          QGuiApplication::clipboard()->setMimeData(new WatchedText(text, onRead), QClipboard::Clipboard);
          program->clipOnClipboard_ = copy;
          program->clipSender_ = sender;
          return true;
        },
        &context);
    if (result == kHandedOver && typesPaste) {
      // Before the keys go out, so that a read that comes at once is this paste's. The
      // reading process is not known on X11: any read ends the wait.
      const uint32_t unknownTargets[kPasteTargets] = {0, 0};
      PasteTyped(&pacing_, Ticks(), unknownTargets);
      // No keys typed: nothing can read the clip, which is first in line again.
      if (!keys_->typeChord(settings_.pasteKeys) && ClipGoneUnread(&pacing_)) takeBackClip(true);
    }
  }
  uint32_t wait = PasteWaitLeft(&pacing_, Ticks());
  if (wait) pasteTimer_.start(static_cast<int>(wait));
  updateTip();
}

void Program::clipRead() {
  ReadBy(&pacing_, 0);
  if (!pacing_.awaitingRead) releaseClipOnClipboard();
  drivePastes();
}

// Another program took the clipboard over before the application read the clip.
void Program::clipboardChanged(QClipboard::Mode mode) {
  // Nothing of ours on it (a clip taken back is withdrawn with none), or still ours.
  if (mode != QClipboard::Clipboard || !clipOnClipboard_ || QGuiApplication::clipboard()->ownsClipboard())
    return;
  if (ClipGoneUnread(&pacing_)) takeBackClip(false);
  releaseClipOnClipboard();
  drivePastes();
}

void Program::takeBackClip(bool withdraw) {
  uint8_t* clip = clipOnClipboard_;
  clipOnClipboard_ = nullptr;  // from here on the clipboard's change is not a loss
  if (!clip) return;
  // While the clipboard is still ours, the clip leaves it, so that it is in one place only.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (withdraw && clipboard->ownsClipboard()) clipboard->clear(QClipboard::Clipboard);
  LockPendingClips();
  bool queued = ReturnClipToHead(clip, clipSender_);
  UnlockPendingClips();
  if (!queued) {
    FreeReceivedClip(clip);  // no node for it: memory has run out
    return;
  }
  char16_t notice[kNoticeTextSize];
  ComposeClipNotTakenText(notice);
  tray_->notify(QString::fromUtf16(notice));
}

void Program::releaseClipOnClipboard() {
  FreeReceivedClip(clipOnClipboard_);
  clipOnClipboard_ = nullptr;
}

void Program::arrived(const QString& senderName, const QString& text, int count) {
  latestArrival_ = ArrivalText(senderName.toStdString(), text.toStdString(), static_cast<size_t>(count));
  tray_->notify(QString::fromStdString(latestArrival_));
  updateTip();
}

void Program::updateTip() {
  // The queue keeps the count of clips waiting in the hand-over, and the receiver the
  // refusals by reason; a paste that makes room clears the count of the full queue's.
  HandOverSnapshot counts;
  PeekHandOverCounts(&counts);
  tray_->setBlinking(counts.clipsWaiting > 0);
  tray_->setTip(
      QString::fromStdString(TipText(settings_, latestArrival_, counts, portNotBound_, &receipts_)));
}

bool Program::listenForReceipts() {
  receipts_.start(settings_);
  // Request ids come from the platform's random numbers. Bound now to a port of its own,
  // the send socket can read the receipts of its first clip.
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (sendFd_ < 0 || !StartPlatformCrypto() ||
      bind(sendFd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return false;  // clips go without asking, as from an older version
  receiptNotifier_ = new QSocketNotifier(sendFd_, QSocketNotifier::Read, this);
  connect(receiptNotifier_, &QSocketNotifier::activated, this, &Program::readReceipts);
  return true;
}

void Program::readReceipts() {
  bool confirmed = false;
  for (;;) {
    uint8_t bytes[kKeyedReceiptSize + 1];  // a larger datagram is no receipt
    sockaddr_in from = {};
    socklen_t fromSize = sizeof from;
    ssize_t got =
        recvfrom(sendFd_, bytes, sizeof bytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: drained
    }
    confirmed = TakeReceiptDatagram(&receipts_, settings_, key_, bytes, static_cast<size_t>(got),
                                    ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), SteadyMs()) ||
                confirmed;
  }
  if (!confirmed) return;
  scheduleReceipts();
  updateTip();
}

void Program::continueReceipts() {
  bool unconfirmed = false;
  for (const ReceiptStep& step : DueReceiptSteps(&receipts_, settings_, SteadyMs())) {
    if (!step.resend.empty()) {
      SendDatagram(sendFd_, settings_, step.friendIndex, step.resend);
      continue;
    }
    unconfirmed = true;
    if (!step.notice.empty()) tray_->notify(QString::fromStdString(step.notice));
  }
  scheduleReceipts();
  if (unconfirmed) updateTip();
}

void Program::scheduleReceipts() {
  int64_t in = NextReceiptStepIn(receipts_, SteadyMs());
  if (in < 0) {
    receiptTimer_.stop();
  } else {
    receiptTimer_.start(static_cast<int>(in));
  }
}

std::string Program::takeOldestText(bool* found) {
  std::pair<std::string, const LinuxSettings*> out = {"", &settings_};
  HandOverResult result = HandOverOldestClip(
      [](const uint8_t* clip, int32_t, void* data) {
        auto* to = static_cast<std::pair<std::string, const LinuxSettings*>*>(data);
        to->first = ClipText(clip, ClipCount(clip), to->second->codePageName);
        return true;
      },
      &out);
  *found = result == kHandedOver;
  updateTip();
  return out.first;
}

CommandReply Program::command(const std::vector<std::string>& words) {
  CommandReply reply;
  const std::string& verb = words[0];
  if (verb == "hello") return reply;
  if (verb == "quit") {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return reply;
  }
  if (verb == "paste") {
    pressPaste(true);
    return reply;
  }
  if (verb == "paste-print") {
    bool found = false;
    reply.payload = takeOldestText(&found);
    if (!found) {
      reply.status = 1;
      reply.message = "no clip is waiting";
    }
    return reply;
  }
  if (verb == "send" && words.size() == 3) {
    int32_t index = FindFriend(settings_, words[1]);
    if (index < 0) {
      reply.status = 2;
      reply.message = "no friend called '" + words[1] + "' in " + iniPath_;
      return reply;
    }
    SendOutcome outcome = send(index, words[2] == "clipboard" ? Source::kClipboard : Source::kSelection);
    if (!outcome.sent) {
      reply.status = 1;
      reply.message = SendFailureText(settings_, index, outcome);
    }
    return reply;
  }
  reply.status = 2;
  reply.message = "the running program does not know this command";
  return reply;
}
