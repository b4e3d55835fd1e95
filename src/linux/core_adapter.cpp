#include "linux/core_adapter.h"

#include <cstdlib>
#include <cstring>

#include "base/ansi_text.h"
#include "base/received_clip.h"
#include "base/utf_text.h"
#include "base/wire_text.h"
#include "config/accept_from.h"
#include "config/friend_entry.h"
#include "config/friend_table.h"
#include "config/ini_text.h"
#include "config/port_text.h"
#include "tray/about_text.h"
#include "tray/notice_text.h"
#include "version.h"
#include "linux/code_page.h"
#include "base/platform_crypto.h"

namespace {

// One "key=value" line of a section, both trimmed of blanks.
struct IniLine {
  std::string section;  // the section it is in, as written
  std::string key;
  std::string value;
  std::string entry;  // the line as the section lists it: key=value
};

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i];
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// The ini's text in UTF-8, whichever encoding the file was saved in.
std::string IniUtf8(const std::string& bytes) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t units = DecodeIniText(data, bytes.size(), AnsiToUtf16, nullptr, 0);
  std::u16string wide(units, u'\0');
  DecodeIniText(data, bytes.size(), AnsiToUtf16, &wide[0], units);
  size_t start = !wide.empty() && wide[0] == 0xFEFF ? 1 : 0;
  size_t size = Utf16ToUtf8(wide.data() + start, wide.size() - start, nullptr, 0);
  std::string text(size, '\0');
  Utf16ToUtf8(wide.data() + start, wide.size() - start, reinterpret_cast<uint8_t*>(&text[0]), size);
  return text;
}

// The lines with a "=" of every section; comment lines (";") are no entries.
std::vector<IniLine> ReadIniLines(const std::string& utf8) {
  std::vector<IniLine> lines;
  std::string section;
  size_t at = 0;
  while (at < utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    std::string line = Trimmed(utf8.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section = Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    IniLine entry;
    entry.section = section;
    entry.key = Trimmed(line.substr(0, equals));
    entry.value = Trimmed(line.substr(equals + 1));
    entry.entry = entry.key + "=" + entry.value;
    lines.push_back(entry);
  }
  return lines;
}

// [Global]'s value for key, or fallback; quotes around the whole value are dropped as
// the Windows profile reader drops them.
std::string GlobalValue(const std::vector<IniLine>& lines, const char* key, const char* fallback) {
  for (const IniLine& line : lines) {
    if (!SameIgnoringAsciiCase(line.section, "Global") || !SameIgnoringAsciiCase(line.key, key)) continue;
    const std::string& v = line.value;
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
  }
  return fallback;
}

HotkeySpec ParseChord(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  char* cursor = buffer.data();
  return ParseHotkeyText(&cursor);
}

// The chord text up to the end of its key token, as the problem list names it.
std::string ChordToken(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  char* cursor = buffer.data();
  ParseHotkeyText(&cursor);
  return buffer.data();
}

bool SameChord(const HotkeySpec& a, const HotkeySpec& b) {
  return a.keyCode != 0 && a.keyCode == b.keyCode && a.modifiers == b.modifiers;
}

void ReadFriends(const std::vector<IniLine>& lines, LinuxSettings* settings) {
  ReleaseFriendTable();
  for (const IniLine& line : lines) {
    if (!SameIgnoringAsciiCase(line.section, "Friends")) continue;
    std::vector<char> entry(line.entry.begin(), line.entry.end());
    entry.push_back('\0');
    char* hotkey = nullptr;
    int32_t index = AddFriendEntry(&Friends, entry.data(), &hotkey);
    if (index < 0) continue;
    LinuxFriend f;
    f.name = Friends.items[index].name;
    f.address = Friends.items[index].address;
    f.addressOk = IsDottedAddress(line.value.c_str());
    f.canSend = hotkey != nullptr && f.addressOk;
    if (!f.addressOk) AddConfigProblem(&settings->problems, kProblemAddress, index, -1, line.value.c_str());
    if (hotkey && *hotkey) {
      std::string text = hotkey;
      f.hotkeyText = text;
      f.chord = ParseChord(text);
      int32_t holder = -2;
      if (SameChord(f.chord, settings->pasteChord)) holder = -1;
      for (int32_t i = 0; holder == -2 && i < index; ++i)
        if (SameChord(f.chord, settings->friends[i].chord)) holder = i;
      if (f.chord.keyCode == 0) {
        AddConfigProblem(&settings->problems, kProblemHotkeyText, index, -1, text.c_str());
      } else if (holder != -2) {
        AddConfigProblem(&settings->problems, kProblemHotkeyShared, index, holder, ChordToken(text).c_str());
      }
      // The menu shows no chord that never fires.
      if (f.chord.keyCode == 0 || holder != -2) {
        f.hotkeyText.clear();
        f.chord = {0, 0};
      }
    }
    settings->friends.push_back(f);
  }
}

}  // namespace

LinuxSettings ReadSettings(const std::string& iniBytes) {
  LinuxSettings settings;
  std::vector<IniLine> lines = ReadIniLines(IniUtf8(iniBytes));

  std::string port = GlobalValue(lines, "Port", "17891");
  if (!ReadPortValue(port.c_str(), &settings.port)) {
    AddConfigProblem(&settings.problems, kProblemPort, -1, -1, port.c_str());
    settings.port = kDefaultPort;
  }

  settings.pasteHotkeyText = GlobalValue(lines, "HotkeyPaste", "WIN+INSERT");
  settings.pasteChord = ParseChord(settings.pasteHotkeyText);
  if (!settings.pasteHotkeyText.empty() && settings.pasteChord.keyCode == 0) {
    AddConfigProblem(&settings.problems, kProblemHotkeyText, -1, -1, settings.pasteHotkeyText.c_str());
    settings.pasteHotkeyText.clear();
  }

  settings.pasteKeysText = GlobalValue(lines, "PasteKeys", "CTRL+V");
  settings.pasteKeys = ParseChord(settings.pasteKeysText);
  if (settings.pasteKeys.keyCode == 0) {
    settings.otherProblems.push_back("PasteKeys=" + settings.pasteKeysText + " is not a chord; using CTRL+V");
    settings.pasteKeysText = "CTRL+V";
    settings.pasteKeys = ParseChord(settings.pasteKeysText);
  }

  settings.friendsOnly = AcceptsFriendsOnly(GlobalValue(lines, "AcceptFrom", "All").c_str());

  std::string codePage = GlobalValue(lines, "CodePage", "1252");
  int32_t number = 0;
  std::string name = ReadPortValue(codePage.c_str(), &number) ? CodePageName(number) : "";
  if (name.empty()) {
    settings.otherProblems.push_back("CodePage=" + codePage + " is not a code page this system converts; using 1252");
  } else {
    settings.codePage = number;
    settings.codePageName = name;
  }

  ReadFriends(lines, &settings);
  settings.passphrase = GlobalValue(lines, "SharedKey", "");
  return settings;
}

int32_t FindFriend(const LinuxSettings& settings, const std::string& name) {
  for (size_t i = 0; i < settings.friends.size(); ++i)
    if (settings.friends[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

int32_t FindFriendByAddress(const LinuxSettings& settings, uint32_t address) {
  for (size_t i = 0; i < settings.friends.size(); ++i)
    if (settings.friends[i].addressOk && settings.friends[i].address == address) return static_cast<int32_t>(i);
  return -1;
}

ComposeResult ComposeDatagram(const std::string& text, const std::string& codePageName, const SharedKeyUse& key,
                              std::vector<uint8_t>* datagram, size_t* size) {
  std::string wire = ToWireLineBreaks(text);
  // The UTF-8 record must be valid UTF-8: what is not becomes U+FFFD, as lone
  // surrogates do on Windows.
  std::string utf8 = ToValidUtf8(wire);
  bool lossy = false;
  std::string ansi = EncodeAnsi(codePageName, utf8, &lossy);
  OutgoingText out = {reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size(), lossy,
                      reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()};
  *size = ClipDatagramSize(out);
  if (*size > kLargestDatagram && !key.keyed) return ComposeResult::kTooLarge;
  datagram->assign(*size > kLargestDatagram ? *size : kLargestDatagram, 0);
  WriteClipDatagram(datagram->data(), out);
  if (key.keyed) {
    if (!key.ready) return ComposeResult::kKeyUnusable;
    uint8_t nonce[kAuthNonceSize];
    if (!PlatformRandom(nonce, sizeof nonce)) return ComposeResult::kKeyUnusable;
    AuthSeal seal = {PlatformHmacSha256, key.key, sizeof key.key, WallClockMs(), nonce};
    // The ANSI text alone may be too large even when the record is dropped.
    if (ansi.size() + 1 + kExtensionMagicSize + kAuthRecordSize > kLargestDatagram) {
      *size = ansi.size() + 1 + kExtensionMagicSize + kAuthRecordSize;
      return ComposeResult::kTooLarge;
    }
    size_t sealed = SealDatagram(datagram->data(), *size, kLargestDatagram, seal);
    if (sealed == 0) return ComposeResult::kKeyUnusable;
    *size = sealed;
  }
  datagram->resize(*size);
  return ComposeResult::kComposed;
}

bool AdmitIncoming(const LinuxSettings& settings, const SharedKeyUse& key, const uint8_t* datagram,
                   size_t* size, int32_t sender, uint64_t nowMs) {
  static ReplayCache cache;  // the receiver's memory of nonces, for the program's life
  IntakeRules rules = {settings.friendsOnly, key.keyed, PlatformHmacSha256, key.ready ? key.key : nullptr,
                       sizeof key.key};
  return AdmitDatagram(rules, datagram, size, sender, nowMs, &cache);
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

SharedKeyUse DeriveKey(const std::string& passphrase) {
  SharedKeyUse use;
  use.keyed = !passphrase.empty();
  if (use.keyed)
    use.ready = DeriveSharedKey(reinterpret_cast<const uint8_t*>(passphrase.data()), passphrase.size(), use.key);
  return use;
}

void NoteHotkeyUnavailable(LinuxSettings* settings, int32_t friendIndex, bool taken) {
  std::string& text = friendIndex < 0 ? settings->pasteHotkeyText : settings->friends[friendIndex].hotkeyText;
  AddConfigProblem(&settings->problems, taken ? kProblemHotkeyTaken : kProblemHotkeyText, friendIndex, -1,
                   ChordToken(text).c_str());
  text.clear();  // the menu shows no chord that never fires
}

std::string ProblemsText(const LinuxSettings& settings) {
  char16_t text[kNoticeTextSize];
  std::string out = ComposeConfigProblemsText(text, settings.problems, Friends) ? Utf8Of(text) : "";
  for (const std::string& other : settings.otherProblems) out += (out.empty() ? "" : "\n") + other;
  return out;
}

std::string TipText(const LinuxSettings& settings, const std::string& latestArrival, uint32_t waiting,
                    uint32_t refused, uint32_t queueFull) {
  std::u16string arrival = Utf16Of(latestArrival);
  TipState state = {arrival.c_str(), waiting, settings.pasteHotkeyText.c_str(), refused, queueFull};
  char16_t text[kTipTextSize];
  ComposeTipText(text, state);
  return Utf8Of(text);
}

std::string AboutText() {
  uint64_t version = static_cast<uint64_t>(TESS_VERSION_MAJOR) << 48 | static_cast<uint64_t>(TESS_VERSION_MINOR) << 32 |
                     static_cast<uint64_t>(TESS_VERSION_PATCH) << 16 | TESS_VERSION_BUILD;
  char text[kAboutTextCapacity];
  size_t length = ComposeAboutText(text, sizeof text, version, __DATE__);
  return ToLinuxLineBreaks(std::string(text, length));
}
