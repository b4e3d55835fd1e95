#include "config/configuration.h"

#include <cstdlib>
#include <cstring>

#include "base/command_ids.h"
#include "base/utf_text.h"
#include "config/accept_from.h"
#include "config/friend_entry.h"
#include "config/port_text.h"

char PasteHotkeyText[kPasteHotkeyTextCapacity] = "";

namespace {

// The text of the file, one line after another, each ended by a NUL where its line end
// (or the text's end) was; the readers write NULs into a line as they split it, so each
// pass over the lines finds them by their starts.
struct IniLines {
  char* text;
  size_t size;    // bytes, the last NUL included
  char** starts;  // where each line starts
  size_t count;
};

// A value of [Global] as the reader found it (or nullptr), and what is done with it.
using KeyReader = void (*)(Configuration* configuration, const char* value);
struct GlobalKey {
  const char* name;
  KeyReader read;  // called once per key, in the table's order: value nullptr when absent
};

void ReadPort(Configuration* configuration, const char* value) {
  if (!value) return;
  if (!ReadPortValue(value, &configuration->port)) {
    // A port the program cannot bind or send to would leave it deaf with a normal-looking
    // icon: the default is used instead, and the user is told.
    AddConfigProblem(&configuration->problems, kProblemPort, -1, -1, value);
    configuration->port = kDefaultPort;
  }
}

// Parses the hotkey text in place (it is cut after its key token); false, with the
// problem recorded, when it names no key.
bool ParseChord(Configuration* configuration, char* text, int32_t friendIndex, HotkeySpec* spec) {
  char whole[kProblemTextCapacity];  // the text as written, before parsing cuts it
  CopyUtf8Cut(whole, sizeof whole, text, std::strlen(text));
  char* cursor = text;
  *spec = ParseHotkeyText(&cursor);
  if (spec->keyCode != 0) return true;
  AddConfigProblem(&configuration->problems, kProblemHotkeyText, friendIndex, -1, whole);
  return false;
}

void ReadPasteHotkey(Configuration* configuration, const char* value) {
  char text[kPasteHotkeyTextCapacity * 2];
  CopyUtf8Cut(text, sizeof text, value ? value : "WIN+INSERT", std::strlen(value ? value : "WIN+INSERT"));
  if (text[0] == '\0') return;  // no paste hotkey asked for: nothing wrong
  HotkeySpec spec;
  if (!ParseChord(configuration, text, -1, &spec)) return;
  configuration->pasteHotkey = spec;
  CopyUtf8Cut(configuration->pasteHotkeyText, kPasteHotkeyTextCapacity, text, std::strlen(text));
}

void ReadAcceptFrom(Configuration* configuration, const char* value) {
  configuration->acceptFriendsOnly = value && AcceptsFriendsOnly(value);
}

void ReadEncrypt(Configuration* configuration, const char* value) {
  configuration->encrypt = !value || EncryptsClips(value);
}

void ReadCodePage(Configuration* configuration, const char* value) {
  if (!value) return;
  if (!ReadPortValue(value, &configuration->codePage)) configuration->codePage = 0;
}

void ReadPasteKeys(Configuration* configuration, const char* value) {
  const char* text = value ? value : "CTRL+V";
  CopyUtf8Cut(configuration->pasteKeysText, kPasteHotkeyTextCapacity, text, std::strlen(text));
  char chord[kPasteHotkeyTextCapacity];
  std::memcpy(chord, configuration->pasteKeysText, sizeof chord);
  char* cursor = chord;
  configuration->pasteKeys = ParseHotkeyText(&cursor);
}

size_t CharacterCount(const char* text, size_t size) {
  size_t characters = 0;
  for (size_t i = 0; i < size; ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) ++characters;
  return characters;
}

void ReadSharedKey(Configuration* configuration, const char* value) {
  if (!value) return;
  size_t size = std::strlen(value);
  size_t blanks = 0;
  while (value[blanks] == ' ' || value[blanks] == '\t') ++blanks;
  if (blanks == size) {
    configuration->sharedKey = kKeyBlank;
    AddConfigProblem(&configuration->problems, kProblemKeyBlank, -1, -1, "");
    return;
  }
  size_t characters = CharacterCount(value, size);
  if (characters > kLongestPassphrase) {
    configuration->sharedKey = kKeyTooLong;
    AddSystemProblem(&configuration->problems, kProblemKeyTooLong, static_cast<uint32_t>(characters), 0, "");
    return;
  }
  char* copy = static_cast<char*>(std::malloc(size + 1));
  if (!copy) {
    configuration->sharedKey = kKeyUnreadable;  // never run without the key the file holds
    AddSystemProblem(&configuration->problems, kProblemIniUnreadable, 0, 0, "out of memory");
    return;
  }
  std::memcpy(copy, value, size + 1);
  configuration->sharedKey = kKeyGiven;
  configuration->passphrase = copy;
  configuration->passphraseSize = size;
}

// The keys of [Global], in the order their values are applied (and their problems listed).
// The passphrase comes last.
const GlobalKey kGlobalKeys[] = {
    {"Port", ReadPort},       {"HotkeyPaste", ReadPasteHotkey}, {"AcceptFrom", ReadAcceptFrom},
    {"Encrypt", ReadEncrypt}, {"CodePage", ReadCodePage},       {"PasteKeys", ReadPasteKeys},
    {"SharedKey", ReadSharedKey},
};
constexpr size_t kGlobalKeyCount = sizeof kGlobalKeys / sizeof kGlobalKeys[0];

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The line without the blanks around it; writes a NUL after its last other character.
char* Trim(char* text) {
  while (IsBlank(*text)) ++text;
  size_t length = std::strlen(text);
  while (length > 0 && IsBlank(text[length - 1])) --length;
  text[length] = '\0';
  return text;
}

// "[name]": whether the line is a section header, with the name (trimmed) in name.
bool SectionHeader(char* line, char** name) {
  if (line[0] != '[') return false;
  char* close = std::strchr(line + 1, ']');
  if (close) *close = '\0';
  *name = Trim(line + 1);
  return true;
}

// Calls take(key, value) for each "key=value" line of the first section named section, the
// key and the value trimmed. Comment lines and lines without "=" are passed over.
template <typename Take>
void ForEachEntry(IniLines lines, const char* section, Take take) {
  bool inside = false;
  bool seen = false;
  for (size_t i = 0; i < lines.count; ++i) {
    char* line = Trim(lines.starts[i]);
    char* name = nullptr;
    if (SectionHeader(line, &name)) {
      inside = !seen && EqualIgnoringAsciiCase(name, section);
      seen = seen || inside;
      continue;
    }
    if (!inside || line[0] == ';') continue;
    char* equals = std::strchr(line, '=');
    if (!equals) continue;
    *equals = '\0';
    take(Trim(line), Trim(equals + 1));
  }
}

// Drops one pair of matching quotes around a value, as the profile reader did.
char* Unquote(char* value) {
  size_t length = std::strlen(value);
  if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) {
    value[length - 1] = '\0';
    return value + 1;
  }
  return value;
}

void ReadGlobal(IniLines lines, Configuration* configuration) {
  const char* values[kGlobalKeyCount] = {};
  ForEachEntry(lines, "Global", [&values](char* key, char* value) {
    for (size_t i = 0; i < kGlobalKeyCount; ++i)
      if (!values[i] && EqualIgnoringAsciiCase(key, kGlobalKeys[i].name)) values[i] = Unquote(value);
  });
  for (size_t i = 0; i < kGlobalKeyCount; ++i) kGlobalKeys[i].read(configuration, values[i]);
}

// The friend (-1 for the paste hotkey) that already holds chord, or -2 when none does.
int32_t ChordHolder(const Configuration& configuration, const HotkeySpec& chord, int32_t before) {
  auto same = [&chord](const HotkeySpec& other) {
    return other.keyCode != 0 && other.keyCode == chord.keyCode && other.modifiers == chord.modifiers;
  };
  if (same(configuration.pasteHotkey)) return -1;
  for (int32_t i = 0; i < before; ++i)
    if (configuration.friends.items[i].hotkeyId != 0 && same(configuration.friends.items[i].hotkey)) return i;
  return -2;
}

// The friend's chord and hotkey id; a chord that names no key or that an earlier entry
// holds leaves the friend without a hotkey and its menu entry without a shortcut.
void ReadFriendHotkey(Configuration* configuration, int32_t index, char* hotkey) {
  Friend& record = configuration->friends.items[index];
  if (!hotkey || hotkey[0] == '\0') return;  // none asked for: nothing wrong
  HotkeySpec spec;
  if (!ParseChord(configuration, hotkey, index, &spec)) {
    record.hotkeyText[0] = '\0';
    return;
  }
  int32_t holder = ChordHolder(*configuration, spec, index);
  if (holder != -2) {
    AddConfigProblem(&configuration->problems, kProblemHotkeyShared, index, holder, hotkey);
    record.hotkeyText[0] = '\0';
    return;
  }
  record.hotkey = spec;
  record.hotkeyId = FriendHotkeyId(index);  // 0 for a friend whose id would reach the paste's
}

void ReadFriends(IniLines lines, Configuration* configuration) {
  ForEachEntry(lines, "Friends", [configuration](char* name, char* value) {
    FriendValue read = ReadFriendValue(value);
    int32_t index = AddFriendEntry(&configuration->friends, name, read);
    if (index < 0) return;
    if (!read.validAddress) AddConfigProblem(&configuration->problems, kProblemAddress, index, -1, value);
    ReadFriendHotkey(configuration, index, const_cast<char*>(read.hotkey));
  });
  if (configuration->friends.count == 0)
    AddConfigProblem(&configuration->problems, kProblemNoFriends, -1, -1, "");
}

void Wipe(void* bytes, size_t size) {
  volatile uint8_t* at = static_cast<volatile uint8_t*>(bytes);
  while (size--) *at++ = 0;
}

void StartDefaults(Configuration* out) {
  out->port = kDefaultPort;
  out->pasteHotkeyText[0] = '\0';
  out->pasteHotkey = HotkeySpec{0, 0};
  out->acceptFriendsOnly = false;
  out->encrypt = true;
  out->codePage = kDefaultCodePage;
  out->pasteKeys = HotkeySpec{0, 0};
  out->pasteKeysText[0] = '\0';
  out->sharedKey = kKeyAbsent;
  out->passphrase = nullptr;
  out->passphraseSize = 0;
  out->friends = FriendTable{0, 0, nullptr};
  out->problems.count = 0;
}

void ReleaseLines(IniLines* lines) {
  Wipe(lines->text, lines->size);  // it held the passphrase
  std::free(lines->text);
  std::free(lines->starts);
}

// The text as UTF-8 lines, or an empty text when memory cannot be had. The passphrase
// passes through the buffers: the UTF-16 one is wiped here, the result by the caller.
bool DecodeLines(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, IniLines* lines) {
  size_t units = DecodeIniText(bytes, length, ansi, nullptr, 0);
  auto* wide = static_cast<char16_t*>(std::malloc((units ? units : 1) * sizeof(char16_t)));
  if (!wide) return false;
  DecodeIniText(bytes, length, ansi, wide, units);
  size_t size = Utf16ToUtf8(wide, units, nullptr, 0);
  lines->text = static_cast<char*>(std::malloc(size + 1));
  if (lines->text) Utf16ToUtf8(wide, units, reinterpret_cast<uint8_t*>(lines->text), size);
  Wipe(wide, units * sizeof(char16_t));
  std::free(wide);
  lines->starts = nullptr;
  if (!lines->text) return false;
  // Every line end, and a NUL in the text, ends a line.
  for (size_t i = 0; i < size; ++i)
    if (lines->text[i] == '\r' || lines->text[i] == '\n') lines->text[i] = '\0';
  lines->text[size] = '\0';
  lines->size = size + 1;
  lines->count = 0;
  for (size_t i = 0; i < lines->size; ++i)
    if (lines->text[i] == '\0') ++lines->count;
  lines->starts = static_cast<char**>(std::malloc(lines->count * sizeof(char*)));
  if (!lines->starts) {
    ReleaseLines(lines);
    return false;
  }
  for (size_t i = 0, line = 0; line < lines->count; i += std::strlen(lines->text + i) + 1)
    lines->starts[line++] = lines->text + i;
  return true;
}

}  // namespace

void DefaultConfiguration(Configuration* out) {
  StartDefaults(out);
  const IniLines none = {nullptr, 0, nullptr, 0};
  ReadGlobal(none, out);
  ReadFriends(none, out);
}

void ParseConfiguration(const uint8_t* bytes, size_t length, AnsiToUtf16Function ansi, Configuration* out) {
  IniLines lines;
  if (!DecodeLines(bytes, length, ansi, &lines)) {
    UnreadableConfiguration(0, "out of memory", out);
    return;
  }
  StartDefaults(out);
  // [Friends] after [Global], whatever their order in the file: a friend's chord is
  // checked against the paste hotkey's.
  ReadGlobal(lines, out);
  ReadFriends(lines, out);
  ReleaseLines(&lines);
}

void UnreadableConfiguration(uint32_t error, const char* message, Configuration* out) {
  DefaultConfiguration(out);
  out->problems.count = 0;  // the file's friends are unknown, not missing
  out->sharedKey = kKeyUnreadable;
  AddSystemProblem(&out->problems, kProblemIniUnreadable, 0, error, message);
}

void ForgetPassphrase(Configuration* configuration) {
  if (configuration->passphrase) Wipe(configuration->passphrase, configuration->passphraseSize);
  std::free(configuration->passphrase);
  configuration->passphrase = nullptr;
  configuration->passphraseSize = 0;
}

void ReleaseConfiguration(Configuration* configuration) {
  ForgetPassphrase(configuration);
  ReleaseFriends(&configuration->friends);
}
