// The ini file on disk: read at start-up, and written with the commented example
// (mode 0600) when there is none yet.
#pragma once

#include <string>

#include "linux/core_adapter.h"

struct IniFile {
  std::string path;
  std::string bytes;       // the whole file
  bool created = false;    // the example was written just now
  bool readable = false;   // the file could be read (or was created)
  bool othersMayRead = false;  // its group or others may read it
  bool missing = false;    // there is no file (and none was written)
  int errorNumber = 0;     // errno when it could not be read
  std::string error;       // why it could not be read or written
};

// Reads the file at path; when it does not exist and createExample is set, first writes
// the example there (its folder made with mode 0700, the file with mode 0600).
IniFile LoadIniFile(const std::string& path, bool createExample);

// The settings of the file, whose bytes are wiped (they may hold the passphrase): the
// defaults when there is none; when it cannot be read, settings that send and take
// nothing, since the key it may hold is unknown.
LinuxSettings SettingsOf(IniFile* ini);

// The commented example ini.
const char* ExampleIniText();
