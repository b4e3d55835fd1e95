#include "linux/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>

#include "linux/example_ini.h"
#include "linux/xdg_paths.h"

namespace {

bool WriteNewFile(const std::string& path, const std::string& text, std::string* error) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), 0700)) {
    *error = "cannot make " + path.substr(0, slash) + ": " + std::strerror(errno);
    return false;
  }
  // O_EXCL: never overwrite a file that appeared meanwhile.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

LinuxSettings SettingsOf(IniFile* ini) {
  if (ini->missing) return ReadSettings("");
  if (!ini->readable) return UnreadableSettings(ini->errorNumber, std::strerror(ini->errorNumber));
  LinuxSettings settings = ReadSettings(ini->bytes);
  OPENSSL_cleanse(&ini->bytes[0], ini->bytes.size());
  return settings;
}

const char* ExampleIniText() {
  return kExampleIni;
}

IniFile LoadIniFile(const std::string& path, bool createExample) {
  IniFile ini;
  ini.path = path;
  struct stat info;
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT && createExample) {
    if (!WriteNewFile(path, kExampleIni, &ini.error)) {
      ini.missing = true;
      return ini;
    }
    ini.created = true;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &info) != 0) {
    ini.errorNumber = errno;
    ini.missing = errno == ENOENT;
    ini.error = "cannot read " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return ini;
  }
  ini.othersMayRead = ReadableByOthers(info.st_mode);
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) ini.bytes.append(buffer, got);
  ini.readable = got == 0;
  if (!ini.readable) ini.errorNumber = errno;
  if (!ini.readable) ini.error = "cannot read " + path + ": " + std::strerror(errno);
  close(fd);
  return ini;
}
