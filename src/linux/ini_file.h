// The ini file on disk: read at start-up, and written with the commented example
// (mode 0600) when there is none yet.
#pragma once

#include <string>

struct IniFile {
  std::string path;
  std::string bytes;       // the whole file
  bool created = false;    // the example was written just now
  bool readable = false;   // the file could be read (or was created)
  bool othersMayRead = false;  // its group or others may read it
  std::string error;       // why it could not be read or written
};

// Reads the file at path; when it does not exist and createExample is set, first writes
// the example there (its folder made with mode 0700, the file with mode 0600).
IniFile LoadIniFile(const std::string& path, bool createExample);

// The commented example ini.
const char* ExampleIniText();
