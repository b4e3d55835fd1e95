// Where the program keeps its files, following the XDG base directory and autostart
// rules: the ini, the autostart entry and the command socket.
#pragma once

#include <string>

// The variables the paths are made from; empty when unset.
struct XdgEnvironment {
  std::string home;
  std::string configHome;  // XDG_CONFIG_HOME
  std::string runtimeDir;  // XDG_RUNTIME_DIR
  unsigned uid = 0;
};

// The environment of this process.
XdgEnvironment CurrentXdgEnvironment();

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not absolute.
std::string ConfigHome(const XdgEnvironment& env);
// --config FILE when given, else $XDG_CONFIG_HOME/tessaloranth/Tessaloranth.ini.
std::string IniPath(const XdgEnvironment& env, const std::string& configOption);
// $XDG_CONFIG_HOME/autostart/tessaloranth.desktop
std::string AutostartPath(const XdgEnvironment& env);
// The folder (mode 0700) of the command socket: $XDG_RUNTIME_DIR/tessaloranth, or
// /tmp/tessaloranth-UID when the session has no runtime directory.
std::string CommandFolder(const XdgEnvironment& env);

// The autostart entry that starts the program at log-in: a desktop entry of type
// Application whose Exec is the program (a path with blanks is quoted).
std::string AutostartEntryText(const std::string& program);

// Whether a file of this mode may be read by its group or by others.
bool ReadableByOthers(unsigned mode);

// Creates the folder and any parents it lacks (mode 0700, as the XDG base directories
// require); the last one with mode.
bool MakeFolders(const std::string& path, unsigned mode);

// Whether the autostart entry is there (and not hidden).
bool AutostartOn(const XdgEnvironment& env);
// Writes the entry for program, or removes it; false with a reason in *error.
bool SetAutostart(const XdgEnvironment& env, const std::string& program, bool on, std::string* error);
