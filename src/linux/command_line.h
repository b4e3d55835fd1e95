// The command line of tessaloranth: the tray program itself, or one command for the
// running program (or, for `send NAME -`, one that works alone).
#pragma once

#include <string>
#include <vector>

enum class CommandKind {
  kRun,            // tessaloranth: the tray program
  kSendSelection,  // send NAME
  kSendClipboard,  // send NAME --clipboard
  kSendStdin,      // send NAME -
  kPaste,          // paste
  kPastePrint,     // paste --print
  kQuit,           // quit
  kHelp,           // --help
  kVersion,        // --version
};

struct CommandLine {
  CommandKind kind = CommandKind::kRun;
  std::string friendName;  // the send commands
  std::string configFile;  // --config FILE; empty for the usual place
  std::string error;       // a one-line reason when the arguments are bad (exit status 2)
};

// args are the arguments after the program's name. "--config FILE" (or
// "--config=FILE") may come before or after the command.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
const char* UsageText();
