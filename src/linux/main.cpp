// tessaloranth: the tray program, or one of its commands.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "linux/command_channel.h"
#include "linux/command_line.h"
#include "linux/core_adapter.h"
#include "linux/ini_file.h"
#include "linux/program.h"
#include "linux/udp_send.h"
#include "linux/xdg_paths.h"
#include "version.h"

namespace {

int Fail(int status, const std::string& reason) {
  std::fprintf(stderr, "tessaloranth: %s\n", reason.c_str());
  return status;
}

// send NAME -: needs no running program; reads the ini and sends from a socket of its own.
int SendStandardInput(const std::string& iniPath, const std::string& name) {
  IniFile ini = LoadIniFile(iniPath, false);
  if (!ini.readable) return Fail(2, ini.error);
  LinuxSettings settings = SettingsOf(&ini);
  int32_t index = FindFriend(settings, name);
  if (index < 0) return Fail(2, "no friend called '" + name + "' in " + iniPath);
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  SharedKeyUse key = UseSharedKey(&settings);
  SendOutcome outcome = SendClip(-1, settings, key, index, text);
  if (!outcome.sent) return Fail(1, SendFailureText(settings, index, outcome));
  return 0;
}

int RunCommand(const std::string& folder, const CommandLine& line) {
  std::vector<std::string> words;
  switch (line.kind) {
    case CommandKind::kSendSelection: words = {"send", line.friendName, "selection"}; break;
    case CommandKind::kSendClipboard: words = {"send", line.friendName, "clipboard"}; break;
    case CommandKind::kPaste: words = {"paste"}; break;
    case CommandKind::kPastePrint: words = {"paste-print"}; break;
    default: words = {"quit"}; break;
  }
  CommandReply reply = SendCommand(folder, words);
  std::fwrite(reply.payload.data(), 1, reply.payload.size(), stdout);
  if (!reply.message.empty()) Fail(reply.status, reply.message);
  return reply.status;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) return Fail(2, line.error);
  XdgEnvironment env = CurrentXdgEnvironment();
  std::string iniPath = IniPath(env, line.configFile);
  switch (line.kind) {
    case CommandKind::kHelp:
      std::fputs(UsageText(), stdout);
      return 0;
    case CommandKind::kVersion:
      std::puts("tessaloranth " TESS_VERSION_TEXT);
      return 0;
    case CommandKind::kSendStdin:
      return SendStandardInput(iniPath, line.friendName);
    case CommandKind::kRun:
      break;
    default:
      return RunCommand(CommandFolder(env), line);
  }

  // In a Wayland session the program runs through XWayland, where X11's selection,
  // clipboard, tray and hotkeys exist.
  if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  app.setApplicationName("tessaloranth");
  app.setDesktopFileName("tessaloranth");
  Program program(env, iniPath, nullptr);
  bool alreadyRunning = false;
  std::string error;
  if (!program.start(&alreadyRunning, &error)) return alreadyRunning ? 0 : Fail(1, error);
  return app.exec();
}
