// The one place where the Linux program calls the portable core for the ini, the
// datagram and the intake rules, so that a change of the core's interfaces is met here
// alone. Everything here is plain C++ (no Qt, no X11) and tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_problems.h"
#include "config/hotkey_text.h"
#include "transfer/auth_record.h"

struct LinuxFriend {
  std::string name;        // UTF-8
  uint32_t address = 0;    // IPv4, host byte order
  bool addressOk = false;  // four dotted numbers of 0 to 255
  bool canSend = false;    // a comma follows the address
  std::string hotkeyText;  // as written; empty when none
  HotkeySpec chord = {0, 0};
};

struct LinuxSettings {
  int32_t port = kDefaultPort;
  std::string pasteHotkeyText = "WIN+INSERT";
  HotkeySpec pasteChord = {0, 0};
  std::string pasteKeysText = "CTRL+V";  // [Global] PasteKeys: the chord typed to paste
  HotkeySpec pasteKeys = {0, 0};
  bool friendsOnly = false;
  std::string passphrase;  // [Global] SharedKey; empty without a key
  int32_t codePage = 1252;
  std::string codePageName = "CP1252";
  std::vector<LinuxFriend> friends;
  ConfigProblems problems = {};
  std::vector<std::string> otherProblems;  // what the core's problem kinds do not cover
};

// Reads the ini's bytes (UTF-8, ANSI or UTF-16, as on Windows). Fills the core's friend
// table too, which its texts (the problem balloon) read.
LinuxSettings ReadSettings(const std::string& iniBytes);

// The index of the friend with this name (compared exactly), or -1.
int32_t FindFriend(const LinuxSettings& settings, const std::string& name);
// The index of the first friend with this address, or -1.
int32_t FindFriendByAddress(const LinuxSettings& settings, uint32_t address);

// The shared key as the sender and the receiver use it.
struct SharedKeyUse {
  bool keyed = false;  // the ini sets a key
  bool ready = false;  // and it was derived
  uint8_t key[32] = {};
};

enum class ComposeResult { kComposed, kTooLarge, kKeyUnusable };

// The datagram for text (UTF-8 with LF or CR LF line breaks), as the Windows program
// sends it: the ANSI rendering in the code page with CR LF, its NUL and, when that lost
// characters and both fit, the UTF-8 record; sealed last when a key is set. On kTooLarge
// *size is the datagram's size.
ComposeResult ComposeDatagram(const std::string& text, const std::string& codePageName, const SharedKeyUse& key,
                              std::vector<uint8_t>* datagram, size_t* size);

// Whether the receiver takes a datagram from sender (a friend's index or -1); a taken
// keyed datagram is cut to its content (*size).
bool AdmitIncoming(const LinuxSettings& settings, const SharedKeyUse& key, const uint8_t* datagram,
                   size_t* size, int32_t sender, uint64_t nowMs);

// The text of a received datagram, as UTF-8 with LF line breaks: its UTF-8 record when it
// carries one, otherwise its ANSI text (up to the first NUL) in the code page.
std::string ClipText(const uint8_t* bytes, size_t count, const std::string& codePageName);

// "You received text from NAME  (N o)\n"preview ..."" as the Windows program words it,
// with the first 40 characters of text; an unknown sender when name is empty.
std::string ArrivalText(const std::string& senderName, const std::string& text, size_t count);

// Derives the shared key from the ini's passphrase (nothing when it is empty).
SharedKeyUse DeriveKey(const std::string& passphrase);

// A friend's hotkey (or the paste's, friendIndex -1) that could not be had: another
// program holds it (taken) or the keyboard has no such key.
void NoteHotkeyUnavailable(LinuxSettings* settings, int32_t friendIndex, bool taken);

// "Tessaloranth.ini: ..." naming the problems found, or empty when there is none.
std::string ProblemsText(const LinuxSettings& settings);

// The tray tip: clips waiting with the paste hotkey, the latest arrival, refusals.
std::string TipText(const LinuxSettings& settings, const std::string& latestArrival, uint32_t waiting,
                    uint32_t refused, uint32_t queueFull);

// The three lines of the About box.
std::string AboutText();
