#include "linux/core_adapter.h"

#include <openssl/crypto.h>

#include <cstring>
#include <ctime>

#include "base/ansi_text.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "tray/about_text.h"
#include "tray/notice_text.h"
#include "version.h"
#include "linux/code_page.h"
#include "transfer/cipher_record.h"
#include "transfer/clip_queue.h"
#include "transfer/receipt.h"
#include "tray/receipt_text.h"
#include "transfer/recipient_record.h"

void LinuxSettings::Release::operator()(Configuration* configuration) const {
  ReleaseConfiguration(configuration);
  delete configuration;
}

namespace {

// What only this program reads of [Global]: the code page and the chord a paste types.
void ReadLinuxKeys(LinuxSettings* settings) {
  const Configuration& config = *settings->config;
  std::string name = config.codePage ? CodePageName(config.codePage) : "";
  if (!name.empty()) {
    settings->codePageName = name;
  } else if (config.codePage) {
    settings->otherProblems.push_back("CodePage=" + std::to_string(config.codePage) +
                                      " is not a code page this system converts; using 1252");
  } else {
    settings->otherProblems.push_back("CodePage is not a number from 1 to 65535; using 1252");
  }
  if (config.pasteKeys.keyCode != 0) {
    settings->pasteKeys = config.pasteKeys;
  } else {
    settings->otherProblems.push_back(std::string("PasteKeys=") + config.pasteKeysText +
                                      " is not a chord; using CTRL+V");
  }
}

LinuxSettings Settings(Configuration* config) {
  LinuxSettings settings;
  settings.config.reset(config);
  ReadLinuxKeys(&settings);
  return settings;
}

void Wipe(uint8_t* bytes, size_t size) {
  OPENSSL_cleanse(bytes, size);
}

std::string Utf8Of(const char16_t* text) {
  size_t length = 0;
  while (text[length]) ++length;
  std::string utf8(Utf16ToUtf8(text, length, nullptr, 0), '\0');
  Utf16ToUtf8(text, length, reinterpret_cast<uint8_t*>(&utf8[0]), utf8.size());
  return utf8;
}

std::u16string Utf16Of(const std::string& text) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::u16string wide(Utf8ToUtf16(bytes, text.size(), nullptr, 0), u'\0');
  Utf8ToUtf16(bytes, text.size(), &wide[0], wide.size());
  return wide;
}

}  // namespace

LinuxSettings ReadSettings(const std::string& iniBytes) {
  auto* config = new Configuration;
  ParseConfiguration(reinterpret_cast<const uint8_t*>(iniBytes.data()), iniBytes.size(), AnsiToUtf16, config);
  return Settings(config);
}

LinuxSettings UnreadableSettings(int error, const std::string& message) {
  auto* config = new Configuration;
  UnreadableConfiguration(static_cast<uint32_t>(error), message.c_str(), config);
  return Settings(config);
}

int32_t FindFriend(const LinuxSettings& settings, const std::string& name) {
  for (int32_t i = 0; i < settings.friendCount(); ++i)
    if (name == settings.friendAt(i).name) return i;
  return -1;
}

SharedKeyUse UseSharedKey(LinuxSettings* settings) {
  Configuration& config = *settings->config;
  SharedKeyUse use;
  use.keyed = config.sharedKey != kKeyAbsent && config.sharedKey != kKeyBlank;
  use.encrypt = use.keyed && config.encrypt;
  if (config.sharedKey == kKeyGiven && StartPlatformCrypto())
    use.ready =
        DeriveSharedKey(reinterpret_cast<const uint8_t*>(config.passphrase), config.passphraseSize, use.key);
  ForgetPassphrase(&config);
  if (!use.ready) Wipe(use.key, sizeof use.key);
  use.clipKeyReady = use.ready && PlatformHasAesGcm() &&
                     DeriveClipKey(PlatformHmacSha256, use.key, sizeof use.key, use.clipKey);
  if (!use.clipKeyReady) Wipe(use.clipKey, sizeof use.clipKey);
  if (use.ready && use.encrypt && !PlatformHasAesGcm())
    AddConfigProblem(&config.problems, kProblemNoEncryption, -1, -1, "");
  return use;
}

namespace {

// Lays text out, writes it into datagram and has fill complete its seal; the size of the
// smallest datagram in *size when it does not fit. With *asking, text's tail ends with a
// receipt request, which stays only when it costs the text nothing (*asking false when
// it went).
template <typename Fill>
ComposeResult Compose(OutgoingText text, bool* asking, std::vector<uint8_t>* datagram, size_t* size,
                      Fill fill) {
  ClipLayout layout = *asking ? PlanAskingReceipt(&text, kLargestDatagram, asking) : PlanClipDatagram(text);
  *size = layout.size;
  if (!layout.fits) return ComposeResult::kTooLarge;
  datagram->assign(layout.size, 0);
  WriteClipDatagram(datagram->data(), text, layout);
  return fill(layout) ? ComposeResult::kComposed : ComposeResult::kKeyUnusable;
}

// The records before the seal: the recipient (with a key, inside what the tag covers: no
// other computer takes the datagram) and a receipt request with a fresh random id.
struct Tail {
  uint8_t bytes[kRecipientRecordSize + kRequestRecordSize];
  size_t length = 0;
};
Tail MakeTail(bool keyed, uint32_t recipient, ReceiptAsk* ask) {
  Tail tail;
  if (keyed) tail.length = PutRecipientRecord(tail.bytes, recipient);
  if (ask->ask) ask->ask = PlatformRandom(ask->id, sizeof ask->id);
  if (ask->ask) tail.length += PutRequestRecord(tail.bytes + tail.length, ask->id);
  return tail;
}

}  // namespace

ComposeResult ComposeDatagram(const std::string& text, const LinuxSettings& settings, const SharedKeyUse& key,
                              uint32_t recipient, std::vector<uint8_t>* datagram, size_t* size,
                              ReceiptAsk* ask) {
  ReceiptAsk none;
  if (!ask) ask = &none;
  *size = 0;
  if (key.keyed && !key.ready) return ComposeResult::kKeyUnusable;
  // Never clear text instead: without AES-GCM nothing goes.
  if (key.encrypt && !key.clipKeyReady) return ComposeResult::kKeyUnusable;
  // The UTF-8 form must be valid UTF-8: what is not becomes U+FFFD, as lone surrogates
  // do on Windows.
  std::string utf8 = ToValidUtf8(ToWireLineBreaks(text));
  const auto* utf8Bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  Tail tail = MakeTail(key.keyed, recipient, ask);
  if (key.encrypt) {
    OutgoingText encrypted = EncryptedOutgoing(utf8.size());
    encrypted.tail = tail.bytes;
    encrypted.tailLength = tail.length;
    return Compose(encrypted, &ask->ask, datagram, size, [&](const ClipLayout& layout) {
      uint8_t nonce[kAeadNonceSize];
      CipherSeal seal = {PlatformAesGcmSeal, key.clipKey, WallClockMs(), nonce, 0};
      return PlatformRandom(nonce, sizeof nonce) &&
             FillCipherRecord(datagram->data(), layout, utf8Bytes, utf8.size(), seal);
    });
  }
  bool lossy = false;
  std::string ansi = EncodeAnsi(settings.codePageName, utf8, &lossy);
  OutgoingText out = {};
  out.ansi = reinterpret_cast<const uint8_t*>(ansi.data());
  out.ansiLength = ansi.size();
  out.utf8 = utf8Bytes;
  out.utf8Length = utf8.size();
  out.tail = tail.bytes;
  out.tailLength = tail.length;
  if (key.keyed) {
    out.sealType = kAuthRecordType;
    out.sealValueSize = kAuthValueSize;
  }
  return Compose(out, &ask->ask, datagram, size, [&](const ClipLayout& layout) {
    if (!key.keyed) return true;
    uint8_t nonce[kAuthNonceSize];
    AuthSeal seal = {PlatformHmacSha256, key.key, sizeof key.key, WallClockMs(), nonce, 0};
    return PlatformRandom(nonce, sizeof nonce) && FillAuthRecord(datagram->data(), layout, seal);
  });
}

AuthVerdict AdmitIncoming(const LinuxSettings& settings, const SharedKeyUse& key, Intake* intake,
                          uint8_t* datagram, size_t* size, int32_t sender, uint32_t arrival, uint64_t nowMs) {
  IntakeRules rules = {settings.config->acceptFriendsOnly,
                       key.keyed,
                       PlatformHmacSha256,
                       key.ready ? key.key : nullptr,
                       sizeof key.key,
                       key.clipKeyReady ? PlatformAesGcmOpen : nullptr,
                       key.clipKey,
                       intake->scratch};
  return AdmitDatagram(rules, datagram, size, sender, arrival, nowMs, &intake->seen);
}

namespace {

// The receiver runs on the main thread, which shows the counts after each drain: there is
// no other thread to ask.
bool MainThreadIsHere() {
  return true;
}

// The queue calls back without a context, on this thread and before it returns.
bool ClipWasQueued = false;
bool ClipWasRefused = false;
void NoteQueued(const uint8_t*, int32_t) {
  ClipWasQueued = true;
}
void NoteQueueFull() {
  ClipWasRefused = true;
  PutRefusal(kRefusedQueueFull, MainThreadIsHere);
}

}  // namespace

namespace {

// The receipt for a request taken (or taken before) from source: never to a receiving
// port, never beyond the budget, never larger than the request, tagged with the key when
// there is one. Empty when none may go.
std::vector<uint8_t> AnswerRequest(const LinuxSettings& settings, const SharedKeyUse& key, Intake* intake,
                                   const uint8_t id[kRequestIdSize], const DatagramSource& source,
                                   size_t requestSize, uint64_t tickMs) {
  uint16_t receivePort = static_cast<uint16_t>(settings.config->port);
  if (!ReceiptDestinationAllowed(source.address, source.port, receivePort)) return {};
  if (key.keyed && !key.ready) return {};
  if (!SpendReceipt(&intake->budget, tickMs)) return {};
  std::vector<uint8_t> receipt(kKeyedReceiptSize);
  size_t size = key.keyed ? BuildReceipt(receipt.data(), id, PlatformHmacSha256, key.key, sizeof key.key)
                          : BuildReceipt(receipt.data(), id, nullptr, nullptr, 0);
  if (size == 0 || size > requestSize) return {};
  receipt.resize(size);
  return receipt;
}

}  // namespace

void StartIntake(Intake* intake, uint64_t nowMs, uint64_t tickMs) {
  intake->seen.startedMs = nowMs;
  FillReceiptBudget(&intake->budget, tickMs);
}

Reception ReceiveDatagram(const LinuxSettings& settings, const SharedKeyUse& key, Intake* intake,
                          uint8_t* datagram, size_t size, const DatagramSource& source, uint64_t nowMs,
                          uint64_t tickMs) {
  Reception reception;
  // A receipt that reached this port is never a clip, whoever sent it.
  if (LooksLikeReceipt(datagram, size)) return reception;
  reception.sender = FindSender(settings.config->friends, source.address);
  // The request is read before the intake, which rewrites an encrypted datagram; it counts
  // only when the intake vouched for the datagram.
  uint8_t id[kRequestIdSize];
  bool hasId = FindRequestId(datagram, size, id);
  size_t requestSize = size;
  AuthVerdict verdict =
      AdmitIncoming(settings, key, intake, datagram, &size, reception.sender, source.arrival, nowMs);
  RequestAction action =
      DecideRequest(&intake->taken, verdict, hasId, id, source.address, source.port, tickMs);
  if (action == kRequestAnswerAgain) {
    // A copy of a clip taken before: answered again, never queued twice.
    reception.receipt = AnswerRequest(settings, key, intake, id, source, requestSize, tickMs);
    return reception;
  }
  if (action == kRequestRefuse) {
    PutRefusal(RefusalReasonFor(verdict), MainThreadIsHere);
    reception.refused = true;
    return reception;
  }
  uint8_t* clip = NewReceivedClip(static_cast<uint32_t>(size));
  if (!clip) return reception;  // no memory: this clip is lost, not the program; unanswered
  if (size) std::memcpy(clip, datagram, size);
  SetClipCount(clip, static_cast<uint32_t>(size));
  std::string text = ClipText(clip, size, settings.codePageName);
  ClipWasQueued = ClipWasRefused = false;
  QueueAndAnnounceClip(clip, reception.sender, NoteQueued, NoteQueueFull);  // the clip is the queue's now
  reception.queued = ClipWasQueued;
  reception.refused = ClipWasRefused;
  if (!reception.queued) return reception;  // unanswered: a copy may find room
  reception.text = std::move(text);
  reception.size = size;
  if (action == kRequestQueueAndAnswer) {
    RememberRequest(&intake->taken, id, source.address, source.port, tickMs);
    reception.receipt = AnswerRequest(settings, key, intake, id, source, requestSize, tickMs);
  }
  return reception;
}

void ReceiptSender::start(const LinuxSettings& settings) {
  ReleaseReceiptWaits(&waits);
  reach.assign(static_cast<size_t>(settings.friendCount()), ReceiptHistory{false, false});
  unconfirmed = 0;
  lastConfirmed.clear();
}

ReceiptSender::~ReceiptSender() {
  ReleaseReceiptWaits(&waits);
}

void WaitForReceipt(ReceiptSender* sender, const LinuxSettings& settings, const uint8_t id[kRequestIdSize],
                    int32_t index, const std::vector<uint8_t>& datagram, uint64_t tickMs) {
  if (index < 0 || static_cast<size_t>(index) >= sender->reach.size()) return;
  // Only a friend that answered in this run gets copies: an older version would paste each.
  bool mayResend = sender->reach[static_cast<size_t>(index)].confirmedOnce;
  StartReceiptWait(&sender->waits, id, index, settings.friendAt(index).address,
                   static_cast<uint16_t>(settings.config->port), datagram.data(), datagram.size(), mayResend,
                   tickMs);
}

bool TakeReceiptDatagram(ReceiptSender* sender, const LinuxSettings& settings, const SharedKeyUse& key,
                         const uint8_t* bytes, size_t size, uint32_t address, uint16_t port,
                         uint64_t tickMs) {
  if (key.keyed && !key.ready) return false;
  uint8_t id[kRequestIdSize];
  if (!ReadReceipt(bytes, size, key.keyed ? PlatformHmacSha256 : nullptr, key.keyed ? key.key : nullptr,
                   sizeof key.key, id))
    return false;
  Confirmation confirmed = TakeReceipt(&sender->waits, id, address, port, tickMs);
  if (confirmed.friendIndex < 0 || static_cast<size_t>(confirmed.friendIndex) >= sender->reach.size())
    return false;
  NoteConfirmed(&sender->reach[static_cast<size_t>(confirmed.friendIndex)]);
  sender->lastConfirmed = settings.friendAt(confirmed.friendIndex).name;
  time_t now = time(nullptr);
  tm local = {};
  localtime_r(&now, &local);
  sender->confirmedHour = static_cast<uint32_t>(local.tm_hour);
  sender->confirmedMinute = static_cast<uint32_t>(local.tm_min);
  return true;
}

std::vector<ReceiptStep> DueReceiptSteps(ReceiptSender* sender, const LinuxSettings& settings,
                                         uint64_t tickMs) {
  std::vector<ReceiptStep> steps;
  for (;;) {
    DueWait due = NextDueWait(&sender->waits, tickMs);
    if (due.step == kWaitNothingDue) break;
    if (due.friendIndex < 0 || static_cast<size_t>(due.friendIndex) >= sender->reach.size()) continue;
    ReceiptStep step;
    step.friendIndex = due.friendIndex;
    if (due.step == kWaitResend) {
      step.resend.assign(due.datagram, due.datagram + due.size);
    } else {
      ++sender->unconfirmed;
      const Friend& to = settings.friendAt(due.friendIndex);
      auto port = static_cast<uint16_t>(settings.config->port);
      char16_t notice[kNoticeTextSize];
      switch (NoteUnconfirmed(&sender->reach[static_cast<size_t>(due.friendIndex)])) {
        case kSilenceNoAnswer:
          ComposeNoAnswerText(notice, to.name, to.address, port);
          step.notice = Utf8Of(notice);
          break;
        case kSilenceNeverAnswered:
          ComposeNeverAnsweredText(notice, to.name, to.address, port);
          step.notice = Utf8Of(notice);
          break;
        case kSilenceQuiet:
          break;
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

int64_t NextReceiptStepIn(const ReceiptSender& sender, uint64_t tickMs) {
  uint32_t in = 0;
  return NextDueIn(&sender.waits, tickMs, &in) ? static_cast<int64_t>(in) : -1;
}

std::string ClipText(const uint8_t* bytes, size_t count, const std::string& codePageName) {
  IncomingText in = ReadClipDatagram(bytes, count);
  std::string text = in.utf8 ? std::string(reinterpret_cast<const char*>(in.utf8), in.utf8Length)
                             : DecodeAnsi(codePageName, bytes, in.ansiLength);
  return ToLinuxLineBreaks(text);
}

std::string ArrivalText(const std::string& senderName, const std::string& text, size_t count) {
  if (senderName.empty()) return "You received text from an unknown user";
  const size_t kPreviewCharacters = 40;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  for (size_t characters = 0; at < text.size() && characters < kPreviewCharacters; ++characters) {
    size_t length = Utf8SequenceLength(bytes + at, text.size() - at);
    at += length ? length : 1;
  }
  return "You received text from " + senderName + "  (" + std::to_string(count) + " o)\n\"" +
         text.substr(0, at) + " ...\"";
}

void NoteHotkeyUnavailable(LinuxSettings* settings, int32_t friendIndex, bool taken) {
  Configuration& config = *settings->config;
  if (friendIndex < 0) {
    AddConfigProblem(&config.problems, taken ? kProblemHotkeyTaken : kProblemHotkeyText, -1, -1,
                     config.pasteHotkeyText);
    config.pasteHotkeyText[0] = '\0';  // the menu shows no chord that never fires
    config.pasteHotkey = HotkeySpec{0, 0};
    return;
  }
  Friend& record = config.friends.items[friendIndex];
  AddConfigProblem(&config.problems, taken ? kProblemHotkeyTaken : kProblemHotkeyText, friendIndex, -1,
                   record.hotkeyText);
  record.hotkeyText[0] = '\0';
  record.hotkeyId = 0;
}

const char* PasteHotkeyTextOf(const LinuxSettings& settings) {
  return settings.config->pasteHotkeyText;
}

std::string ProblemsText(const LinuxSettings& settings) {
  char16_t text[kNoticeTextSize];
  std::string out = ComposeConfigProblemsText(text, settings.config->problems, settings.config->friends)
                        ? Utf8Of(text)
                        : "";
  for (const std::string& other : settings.otherProblems) out += (out.empty() ? "" : "\n") + other;
  return out;
}

std::string TipText(const LinuxSettings& settings, const std::string& latestArrival,
                    const HandOverSnapshot& counts, uint32_t portNotBound, const ReceiptSender* receipts) {
  std::u16string arrival = Utf16Of(latestArrival);
  TipState state = {arrival.c_str(), counts.clipsWaiting, PasteHotkeyTextOf(settings)};
  for (int reason = 0; reason < kRefusalReasonCount; ++reason) state.refused[reason] = counts.refused[reason];
  state.portNotBound = portNotBound;
  char16_t sendLine[kSendLineSize];
  if (receipts) {
    const std::string& name = receipts->lastConfirmed;
    ComposeSendLineText(sendLine, name.empty() ? nullptr : name.c_str(), receipts->confirmedHour,
                        receipts->confirmedMinute, receipts->unconfirmed);
    state.sendLine = sendLine;
  }
  char16_t text[kTipTextSize];
  ComposeTipText(text, state);
  return Utf8Of(text);
}

uint64_t SteadyMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

std::string AboutText() {
  uint64_t version = static_cast<uint64_t>(TESS_VERSION_MAJOR) << 48 |
                     static_cast<uint64_t>(TESS_VERSION_MINOR) << 32 |
                     static_cast<uint64_t>(TESS_VERSION_PATCH) << 16 | TESS_VERSION_BUILD;
  char text[kAboutTextCapacity];
  size_t length = ComposeAboutText(text, sizeof text, version, __DATE__);
  return ToLinuxLineBreaks(std::string(text, length));
}
