#include "linux/xdg_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Within a desktop entry's Exec, an argument with reserved characters is quoted and
// ", `, $ and \ are escaped within the quotes.
std::string QuotedExecArgument(const std::string& arg) {
  if (arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

XdgEnvironment CurrentXdgEnvironment() {
  XdgEnvironment env;
  env.home = Variable("HOME");
  env.configHome = Variable("XDG_CONFIG_HOME");
  env.runtimeDir = Variable("XDG_RUNTIME_DIR");
  env.uid = getuid();
  return env;
}

std::string ConfigHome(const XdgEnvironment& env) {
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base directories require.
  if (!env.configHome.empty() && env.configHome[0] == '/') return env.configHome;
  return env.home + "/.config";
}

std::string IniPath(const XdgEnvironment& env, const std::string& configOption) {
  if (!configOption.empty()) return configOption;
  return ConfigHome(env) + "/tessaloranth/Tessaloranth.ini";
}

std::string AutostartPath(const XdgEnvironment& env) {
  return ConfigHome(env) + "/autostart/tessaloranth.desktop";
}

std::string CommandFolder(const XdgEnvironment& env) {
  if (!env.runtimeDir.empty() && env.runtimeDir[0] == '/') return env.runtimeDir + "/tessaloranth";
  return "/tmp/tessaloranth-" + std::to_string(env.uid);
}

std::string AutostartEntryText(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tessaloranth\n"
         "Comment=Pass clipboard text to friends on the local network\n"
         "Exec=" +
         QuotedExecArgument(program) +
         "\n"
         "Icon=tessaloranth\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool ReadableByOthers(unsigned mode) {
  return (mode & (S_IRGRP | S_IROTH)) != 0;
}

bool MakeFolders(const std::string& path, unsigned mode) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool AutostartOn(const XdgEnvironment& env) {
  FILE* file = std::fopen(AutostartPath(env).c_str(), "r");
  if (!file) return false;
  char line[512];
  bool hidden = false;
  while (std::fgets(line, sizeof line, file))
    if (std::strncmp(line, "Hidden=true", 11) == 0) hidden = true;
  std::fclose(file);
  return !hidden;
}

bool SetAutostart(const XdgEnvironment& env, const std::string& program, bool on, std::string* error) {
  std::string path = AutostartPath(env);
  if (!on) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    *error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string folder = path.substr(0, path.rfind('/'));
  std::string text = AutostartEntryText(program);
  FILE* file = MakeFolders(folder, 0700) ? std::fopen(path.c_str(), "w") : nullptr;
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = file && std::fclose(file) == 0 && ok;
  if (!ok) *error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}
