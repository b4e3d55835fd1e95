#include "linux/core_adapter.h"

#include <openssl/crypto.h>

#include <cstring>

#include "base/ansi_text.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "tray/about_text.h"
#include "tray/notice_text.h"
#include "version.h"
#include "linux/code_page.h"
#include "transfer/cipher_record.h"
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
// smallest datagram in *size when it does not fit.
template <typename Fill>
ComposeResult Compose(const OutgoingText& text, std::vector<uint8_t>* datagram, size_t* size, Fill fill) {
  ClipLayout layout = PlanClipDatagram(text);
  *size = layout.size;
  if (!layout.fits) return ComposeResult::kTooLarge;
  datagram->assign(layout.size, 0);
  WriteClipDatagram(datagram->data(), text, layout);
  return fill(layout) ? ComposeResult::kComposed : ComposeResult::kKeyUnusable;
}

}  // namespace

ComposeResult ComposeDatagram(const std::string& text, const LinuxSettings& settings, const SharedKeyUse& key,
                              uint32_t recipient, std::vector<uint8_t>* datagram, size_t* size) {
  *size = 0;
  if (key.keyed && !key.ready) return ComposeResult::kKeyUnusable;
  // The UTF-8 form must be valid UTF-8: what is not becomes U+FFFD, as lone surrogates
  // do on Windows.
  std::string utf8 = ToValidUtf8(ToWireLineBreaks(text));
  const auto* utf8Bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  // With a key the recipient goes inside what the tag covers: no other computer takes it.
  uint8_t recipientRecord[kRecipientRecordSize];
  if (key.encrypt) {
    // Never clear text instead: without AES-GCM nothing goes.
    if (!key.clipKeyReady) return ComposeResult::kKeyUnusable;
    OutgoingText encrypted = EncryptedOutgoing(utf8.size());
    encrypted.tail = recipientRecord;
    encrypted.tailLength = PutRecipientRecord(recipientRecord, recipient);
    return Compose(encrypted, datagram, size, [&](const ClipLayout& layout) {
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
  if (key.keyed) {
    out.tail = recipientRecord;
    out.tailLength = PutRecipientRecord(recipientRecord, recipient);
    out.sealType = kAuthRecordType;
    out.sealValueSize = kAuthValueSize;
  }
  return Compose(out, datagram, size, [&](const ClipLayout& layout) {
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

namespace {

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

std::string TipText(const LinuxSettings& settings, const std::string& latestArrival, uint32_t waiting,
                    uint32_t refused, uint32_t queueFull) {
  std::u16string arrival = Utf16Of(latestArrival);
  TipState state = {arrival.c_str(), waiting, PasteHotkeyTextOf(settings)};
  // The receiver counts the intake's refusals together: without a key the address is the
  // only rule, with one the key is what the user can act on.
  bool keyless = settings.config->sharedKey == kKeyAbsent || settings.config->sharedKey == kKeyBlank;
  state.refused[keyless ? kRefusedStranger : kRefusedWrongKey] = refused;
  state.refused[kRefusedQueueFull] = queueFull;
  char16_t text[kTipTextSize];
  ComposeTipText(text, state);
  return Utf8Of(text);
}

std::string AboutText() {
  uint64_t version = static_cast<uint64_t>(TESS_VERSION_MAJOR) << 48 |
                     static_cast<uint64_t>(TESS_VERSION_MINOR) << 32 |
                     static_cast<uint64_t>(TESS_VERSION_PATCH) << 16 | TESS_VERSION_BUILD;
  char text[kAboutTextCapacity];
  size_t length = ComposeAboutText(text, sizeof text, version, __DATE__);
  return ToLinuxLineBreaks(std::string(text, length));
}
