#include "linux/code_page.h"

#include <iconv.h>

#include <cerrno>

#include "base/utf_text.h"

namespace {

// One iconv conversion, closed when it goes out of scope.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (ok()) iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts all of in, or stops at the first byte it cannot convert; returns the bytes
  // taken and appends what it made to out.
  size_t Convert(const char* in, size_t length, std::string* out) {
    char buffer[256];
    size_t left = length;
    char* from = const_cast<char*>(in);
    while (left > 0) {
      char* to = buffer;
      size_t room = sizeof buffer;
      size_t result = iconv(cd_, &from, &left, &to, &room);
      out->append(buffer, to - buffer);
      if (result == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return length - left;
  }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string CodePageName(int32_t codePage) {
  std::string name = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
  if (codePage <= 0 || !Conversion(name, "UTF-8").ok()) return "";
  return name;
}

std::string EncodeAnsi(const std::string& codePageName, const std::string& utf8, bool* lossy) {
  *lossy = false;
  std::string out;
  Conversion conversion(codePageName, "UTF-8");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  // Character by character, so that what the code page lacks is known exactly.
  for (size_t at = 0; at < utf8.size();) {
    size_t length = Utf8SequenceLength(bytes + at, utf8.size() - at);
    if (length == 0) {
      out += '?';
      *lossy = true;
      ++at;
      continue;
    }
    std::string converted;
    conversion.Reset();
    if (conversion.ok() && conversion.Convert(utf8.data() + at, length, &converted) == length) {
      out += converted;
    } else {
      out += length == 4 ? "??" : "?";
      *lossy = true;
    }
    at += length;
  }
  return out;
}

std::string DecodeAnsi(const std::string& codePageName, const uint8_t* bytes, size_t length) {
  std::string out;
  Conversion conversion("UTF-8", codePageName);
  const char* in = reinterpret_cast<const char*>(bytes);
  for (size_t at = 0; at < length;) {
    size_t taken = conversion.ok() ? conversion.Convert(in + at, length - at, &out) : 0;
    at += taken;
    if (at < length) {
      out += kReplacement;
      ++at;
      conversion.Reset();
    }
  }
  return out;
}

std::string ToValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    size_t length = Utf8SequenceLength(bytes + at, text.size() - at);
    if (length == 0) {
      out += kReplacement;
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

std::string ToWireLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string ToLinuxLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}
