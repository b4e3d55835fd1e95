#include "linux/command_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "linux/xdg_paths.h"

namespace {

// Reading a selection from a program that does not answer takes Qt up to 5 s.
const int kRequestWaitMs = 10000;
const size_t kLargestRequest = 64 * 1024;

std::string JoinWords(const std::vector<std::string>& words) {
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) line += (i ? "\t" : "") + words[i];
  return line + "\n";
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    words.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return words;
    at = tab + 1;
  }
}

}  // namespace

std::string CommandSocketPath(const std::string& folder) {
  return folder + "/command";
}

CommandServer::CommandServer(const std::string& folder, Handler handler, QObject* parent)
    : QObject(parent), folder_(folder), handler_(std::move(handler)) {}

bool CommandServer::start(bool* alreadyRunning, std::string* error) {
  *alreadyRunning = false;
  if (!MakeFolders(folder_, 0700)) {
    *error = "cannot make " + folder_ + ": " + std::strerror(errno);
    return false;
  }
  // Another user's folder, or one others may enter, is not a safe place for the socket.
  struct stat info;
  if (lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    *error = folder_ + " is not a folder of yours alone (mode 0700)";
    return false;
  }
  std::string lock = folder_ + "/lock";
  lockFd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    *error = "cannot open " + lock + ": " + std::strerror(errno);
    return false;
  }
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    *alreadyRunning = true;
    return false;
  }
  // The lock is ours: a socket left by a program that ended without cleaning up is stale.
  QString path = QString::fromStdString(CommandSocketPath(folder_));
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) {
    *error = "cannot listen on " + path.toStdString() + ": " + server_->errorString().toStdString();
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &CommandServer::serve);
  return true;
}

void CommandServer::serve() {
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      if (!client->canReadLine()) {
        if (client->bytesAvailable() > static_cast<qint64>(kLargestRequest)) client->abort();
        return;
      }
      QByteArray line = client->readLine().trimmed();
      CommandReply reply = handler_(SplitWords(line.toStdString()));
      std::string out = std::to_string(reply.status) + "\t" + reply.message + "\n" + reply.payload;
      client->write(out.data(), static_cast<qint64>(out.size()));
      client->disconnectFromServer();
    });
    if (client->canReadLine()) Q_EMIT client->readyRead();
  }
}

CommandReply SendCommand(const std::string& folder, const std::vector<std::string>& words) {
  CommandReply reply;
  reply.status = 1;
  std::string path = CommandSocketPath(folder);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) {
    if (fd >= 0) close(fd);
    reply.message = "cannot reach the running program at " + path;
    return reply;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    reply.message = "tessaloranth is not running (start it first)";
    return reply;
  }
  timeval wait = {kRequestWaitMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string request = JoinWords(words);
  bool sent = write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
  std::string answer;
  char buffer[4096];
  ssize_t got;
  while (sent && (got = read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, got);
  close(fd);
  size_t tab = answer.find('\t');
  size_t end = answer.find('\n');
  if (!sent || tab == std::string::npos || end == std::string::npos || tab > end) {
    reply.message = "no answer from the running program";
    return reply;
  }
  reply.status = std::atoi(answer.substr(0, tab).c_str());
  reply.message = answer.substr(tab + 1, end - tab - 1);
  reply.payload = answer.substr(end + 1);
  return reply;
}
