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
ComposeResult ComposeDatagram(const std::string& text, const LinuxSettings& settings, const SharedKeyUse& key,
                              uint32_t recipient, std::vector<uint8_t>* datagram, size_t* size);

// The receiver's memory of what it took and room to decrypt into.
struct Intake {
  ReplayCache seen;
  uint8_t scratch[kLargestDatagram];
};

// What the receiver decides about a datagram of *size bytes from sender (a friend's index
// or -1) that arrived on the address arrival (host byte order; 0 when unknown: a keyed
// datagram naming a recipient is then refused). A taken keyed datagram is replaced by its
// content (*size): what a sender without a key would have sent.
AuthVerdict AdmitIncoming(const LinuxSettings& settings, const SharedKeyUse& key, Intake* intake,
                          uint8_t* datagram, size_t* size, int32_t sender, uint32_t arrival, uint64_t nowMs);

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

// The tray tip: clips waiting with the paste hotkey, the latest arrival, refusals.
std::string TipText(const LinuxSettings& settings, const std::string& latestArrival, uint32_t waiting,
                    uint32_t refused, uint32_t queueFull);

// The three lines of the About box.
std::string AboutText();
