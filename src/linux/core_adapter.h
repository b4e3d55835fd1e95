// The one place where the Linux program calls the portable core for the ini, the
// datagram and the intake rules, so that a change of the core's interfaces is met here
// alone. Everything here is plain C++ (no Qt, no X11) and tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "base/platform_crypto.h"
#include "config/configuration.h"
#include "transfer/auth_record.h"
#include "transfer/receipt.h"
#include "transfer/receipt_wait.h"
#include "tray/arrival_slot.h"

// The ini as the Linux program uses it: the core's Configuration (friends, hotkeys, key
// setting and problems) and what only this program decides from it.
struct LinuxSettings {
  struct Release {
    void operator()(Configuration* configuration) const;
  };
  std::unique_ptr<Configuration, Release> config;
  std::string codePageName = "CP1252";        // CodePage's iconv name
  HotkeySpec pasteKeys = {kModControl, 'V'};  // PasteKeys, CTRL+V when it names no key
  std::vector<std::string> otherProblems;     // what the core's problem kinds do not cover

  int32_t friendCount() const { return config->friends.count; }
  const Friend& friendAt(int32_t index) const { return config->friends.items[index]; }
};

// Reads the ini's bytes (UTF-8, ANSI or UTF-16, as on Windows) with ParseConfiguration.
LinuxSettings ReadSettings(const std::string& iniBytes);
// The settings of an ini that exists and cannot be read: nothing is sent or taken.
LinuxSettings UnreadableSettings(int error, const std::string& message);

// The index of the friend with this name (compared exactly), or -1.
int32_t FindFriend(const LinuxSettings& settings, const std::string& name);

// The shared key as the sender and the receiver use it.
struct SharedKeyUse {
  bool keyed = false;         // the ini sets a key (or one that cannot be known)
  bool ready = false;         // and it was derived
  bool encrypt = false;       // keyed, and Encrypt=No is not set: clips go encrypted
  bool clipKeyReady = false;  // ready, and the platform has AES-GCM: clipKey is usable
  uint8_t key[kSharedKeySize] = {};
  uint8_t clipKey[kAeadKeySize] = {};
};

// Derives the keys from the ini's passphrase, which is wiped; a key that cannot encrypt
// where encryption is asked for is a start-up problem (nothing is then sent).
SharedKeyUse UseSharedKey(LinuxSettings* settings);

enum class ComposeResult { kComposed, kTooLarge, kKeyUnusable };

// The datagram for text (UTF-8 with LF or CR LF line breaks), as the Windows program
// sends it: with a key and encryption, the notice and the encrypted UTF-8 text; else the
// ANSI rendering in the code page with CR LF and, for text beyond ASCII, the UTF-8 record,
// sealed with the authentication record when a key is set. On kTooLarge *size is the
// size of the smallest datagram the text could go in. With a key the datagram names
// recipient (the friend's address, host byte order) inside what its tag covers.
// A receipt request, asked for with ask->ask, goes with a fresh random id when it costs
// the text nothing; ask->ask says whether it went.
struct ReceiptAsk {
  bool ask = false;
  uint8_t id[kRequestIdSize] = {};
};
ComposeResult ComposeDatagram(const std::string& text, const LinuxSettings& settings, const SharedKeyUse& key,
                              uint32_t recipient, std::vector<uint8_t>* datagram, size_t* size,
                              ReceiptAsk* ask = nullptr);

// The receiver's memory of what it took and answered, its budget of receipts and room to
// decrypt into.
struct Intake {
  ReplayCache seen = {};
  TakenRequests taken = {};
  ReceiptBudget budget = {};
  uint8_t scratch[kLargestDatagram] = {};
};
// At the receiver's start (wall clock and monotonic clock): nothing stamped before it is
// taken, and the receipt budget is full.
void StartIntake(Intake* intake, uint64_t nowMs, uint64_t tickMs);

// What the receiver decides about a datagram of *size bytes from sender (a friend's index
// or -1) that arrived on the address arrival (host byte order; 0 when unknown: a keyed
// datagram naming a recipient is then refused). A taken keyed datagram is replaced by its
// content (*size): what a sender without a key would have sent.
AuthVerdict AdmitIncoming(const LinuxSettings& settings, const SharedKeyUse& key, Intake* intake,
                          uint8_t* datagram, size_t* size, int32_t sender, uint32_t arrival, uint64_t nowMs);

// Where a datagram came from and the address it was sent to, in host byte order.
struct DatagramSource {
  uint32_t address;
  uint16_t port;
  uint32_t arrival;  // 0 when the system did not say
};

// What became of one datagram the receiving socket read.
struct Reception {
  bool queued = false;           // taken and queued: it waits to be pasted
  bool refused = false;          // refused by the intake rules or the queue's bounds, and counted
  int32_t sender = -1;           // the friend it came from, -1 for none
  std::string text;              // with queued: its text (UTF-8, LF line breaks)
  size_t size = 0;               // with queued: its content's bytes
  std::vector<uint8_t> receipt;  // to send back to the source address and port; empty: none
};

// Judges a datagram of size bytes from source by the intake rules and queues a taken one,
// within the queue's bounds (no friend's address gets more than kMaxStrangerClips of its
// places). Each refusal is counted under its reason in the hand-over's counts, from which
// the tip is composed. A receipt request in a queued clip is answered (within the
// receipt budget, tickMs the monotonic clock), and a copy of one taken before is answered
// again and not queued; a refused datagram, and a receipt sent to this port, get nothing.
Reception ReceiveDatagram(const LinuxSettings& settings, const SharedKeyUse& key, Intake* intake,
                          uint8_t* datagram, size_t size, const DatagramSource& source, uint64_t nowMs,
                          uint64_t tickMs);

// The sender's side of receipts, on the main thread: the clips waiting for theirs (the
// waits and resends are receipt_wait's), what each friend answered in this run, and what
// the tip says of the clips sent.
struct ReceiptSender {
  ReceiptWaits waits = {};
  std::vector<ReceiptHistory> reach;                // by friend index
  uint32_t unconfirmed = 0;                         // clips not confirmed in this run
  std::string lastConfirmed;                        // the friend of the latest confirmed clip
  uint32_t confirmedHour = 0, confirmedMinute = 0;  // when it was confirmed, local time

  ReceiptSender() = default;
  ReceiptSender(const ReceiptSender&) = delete;
  ReceiptSender& operator=(const ReceiptSender&) = delete;
  ~ReceiptSender();
  // Forgets every wait and answer: for the friends of settings.
  void start(const LinuxSettings& settings);
};
// A datagram asking for a receipt with id was sent to friend index: it waits for it, and
// is sent again only to a friend that confirmed a clip before in this run.
void WaitForReceipt(ReceiptSender* sender, const LinuxSettings& settings, const uint8_t id[kRequestIdSize],
                    int32_t index, const std::vector<uint8_t>& datagram, uint64_t tickMs);
// A datagram read on the send socket from address:port (host byte order): true when it is a
// receipt (tagged with the key when there is one) that confirms a waiting clip.
bool TakeReceiptDatagram(ReceiptSender* sender, const LinuxSettings& settings, const SharedKeyUse& key,
                         const uint8_t* bytes, size_t size, uint32_t address, uint16_t port, uint64_t tickMs);
// One step of the waits that is due: a datagram to send again to the friend, or a wait
// that ran out (with the notice to show, when the user should hear of it).
struct ReceiptStep {
  int32_t friendIndex = -1;
  std::vector<uint8_t> resend;  // empty: the clip was not confirmed
  std::string notice;           // "Not delivered to NAME: ..."; empty: nothing to say
};
std::vector<ReceiptStep> DueReceiptSteps(ReceiptSender* sender, const LinuxSettings& settings,
                                         uint64_t tickMs);
// Milliseconds to the next step (0: one is due); -1 when nothing waits.
int64_t NextReceiptStepIn(const ReceiptSender& sender, uint64_t tickMs);

// The text of a received datagram, as UTF-8 with LF line breaks: its UTF-8 record when it
// carries one, otherwise its ANSI text (up to the first NUL) in the code page.
std::string ClipText(const uint8_t* bytes, size_t count, const std::string& codePageName);

// "You received text from NAME  (N o)\n"preview ..."" as the Windows program words it,
// with the first 40 characters of text; an unknown sender when name is empty.
std::string ArrivalText(const std::string& senderName, const std::string& text, size_t count);

// A friend's hotkey (or the paste's, friendIndex -1) that could not be had: another
// program holds it (taken) or the keyboard has no such key.
void NoteHotkeyUnavailable(LinuxSettings* settings, int32_t friendIndex, bool taken);
// The paste hotkey's text as the menu and the tip show it; empty when there is none.
const char* PasteHotkeyTextOf(const LinuxSettings& settings);

// "Tessaloranth.ini: ..." naming the problems found, or empty when there is none.
std::string ProblemsText(const LinuxSettings& settings);

// The tray tip, composed as the Windows program composes it: the port that could not be
// bound (0: none), clips waiting with the paste hotkey, the latest arrival, and the clips
// refused by reason ("2 clips refused: wrong shared key"), and with receipts the line about
// the clips sent ("Sent to Bob at 14:02: received").
std::string TipText(const LinuxSettings& settings, const std::string& latestArrival,
                    const HandOverSnapshot& counts, uint32_t portNotBound,
                    const ReceiptSender* receipts = nullptr);

// The monotonic clock in milliseconds: the waits and budgets of receipts.
uint64_t SteadyMs();

// The three lines of the About box.
std::string AboutText();
