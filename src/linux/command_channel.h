// The commands' way to the running program: a local socket in the command folder (mode
// 0700). A request is one line of tab-separated words; the reply is one line "STATUS\tMESSAGE"
// followed by the payload (the clip of paste --print).
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QLocalServer;

struct CommandReply {
  int status = 0;       // the command's exit status
  std::string message;  // printed on standard error when not empty
  std::string payload;  // written to standard output
};

// The running program's side. The lock (a file in the folder held for the program's
// life) makes sure that one program per user listens.
class CommandServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<CommandReply(const std::vector<std::string>& words)>;
  CommandServer(const std::string& folder, Handler handler, QObject* parent);
  // Makes the folder, takes the lock and listens. False when another program holds the
  // lock (*alreadyRunning) or the socket cannot be made (*error).
  bool start(bool* alreadyRunning, std::string* error);

 private:
  void serve();
  std::string folder_;
  Handler handler_;
  QLocalServer* server_ = nullptr;
  int lockFd_ = -1;
};

// The command's side: sends the request and waits for the reply. Status 1 and a message
// when no program runs.
CommandReply SendCommand(const std::string& folder, const std::vector<std::string>& words);

// The socket's path in the folder.
std::string CommandSocketPath(const std::string& folder);
