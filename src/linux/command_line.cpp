#include "linux/command_line.h"

namespace {

CommandLine Bad(const std::string& reason) {
  CommandLine line;
  line.error = reason;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--config") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Bad("--config needs a file name");
      line.configFile = args[++i];
    } else if (arg.rfind("--config=", 0) == 0) {
      line.configFile = arg.substr(9);
      if (line.configFile.empty()) return Bad("--config needs a file name");
    } else {
      words.push_back(arg);
    }
  }

  if (words.empty()) return line;
  const std::string& command = words[0];
  size_t extra = words.size() - 1;
  if (command == "--help" || command == "-h") {
    line.kind = CommandKind::kHelp;
  } else if (command == "--version") {
    line.kind = CommandKind::kVersion;
  } else if (command == "quit") {
    line.kind = CommandKind::kQuit;
  } else if (command == "paste") {
    if (extra == 1 && words[1] == "--print") {
      line.kind = CommandKind::kPastePrint;
      return line;
    }
    line.kind = CommandKind::kPaste;
  } else if (command == "send") {
    if (extra == 0 || words[1].empty()) return Bad("send needs a friend's name");
    line.friendName = words[1];
    if (extra == 1) {
      line.kind = CommandKind::kSendSelection;
      return line;
    }
    if (extra == 2 && words[2] == "--clipboard") {
      line.kind = CommandKind::kSendClipboard;
      return line;
    }
    if (extra == 2 && words[2] == "-") {
      line.kind = CommandKind::kSendStdin;
      return line;
    }
    return Bad("send NAME takes --clipboard or - and nothing else, not '" + words[2] + "'");
  } else {
    return Bad("unknown command '" + command + "' (try --help)");
  }
  if (extra > 0) return Bad(command + " takes no argument '" + words[1] + "'");
  return line;
}

const char* UsageText() {
  return "usage: tessaloranth [--config FILE] [COMMAND]\n"
         "Without a command, starts the tray program (a second start does nothing).\n"
         "Commands for the running program:\n"
         "  send NAME              sends the selection (PRIMARY) to friend NAME\n"
         "  send NAME --clipboard  sends the clipboard\n"
         "  send NAME -            sends standard input (no running program needed)\n"
         "  paste                  pastes the oldest received clip, as the paste hotkey\n"
         "  paste --print          writes the oldest clip to standard output and removes it\n"
         "                         (exit status 1 when none is waiting)\n"
         "  quit                   ends the running program\n"
         "Exit status 2: unknown command, bad arguments or unknown friend.\n";
}
