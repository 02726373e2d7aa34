#include "framework/shell/uMultiIns.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "framework/core/uFileOperations.h"
#include "framework/core/uLog.h"
#include "framework/core/uMsg.h"
#include "framework/platform/uSystem.h"
#include "framework/settings/uParams.h"
#include "framework/widgets/uQtText.h"

namespace parlovex {

namespace {

// A socket address holds 108 bytes with the terminating zero; keep a margin.
constexpr std::size_t kMaxSocketPath = 100;
// Generous waits: a start must not give up on a busy machine, and a running instance that is
// busy still has its connections accepted by the system.
constexpr int kLockWaitMs = 15000;
constexpr int kConnectWaitMs = 5000;
constexpr int kWriteWaitMs = 10000;

struct TInstanceState {
  std::unique_ptr<QLocalServer> Server;
  QPointer<QWidget> Window;
  std::string NameOverride;
};

TInstanceState& State() {
  static TInstanceState state;
  return state;
}

void BringWindowForward() {
  QWidget* window = State().Window;
  if (window == nullptr || window->isMinimized()) return;
  if (window->isHidden()) {
    window->show();
  } else {
    window->raise();
    window->activateWindow();
  }
}

void ReceiveCommandLine(const std::string& line) {
  BringWindowForward();
  if (line.empty()) {
    MainLogAdd("An empty command line was handed over.", mlWarning);
    return;
  }
  ReadCommandLine(line);
}

// Reads one framed message from a later start; anything malformed or too long is dropped.
void AcceptConnection(QLocalSocket* socket) {
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
    buffer->append(socket->readAll());
    THandOverRead read = ReadHandOver(
        std::string_view(buffer->constData(), static_cast<std::size_t>(buffer->size())));
    if (read.State == THandOverState::hsRefused) {
      MainLogAdd("A command line handed over was too long and is ignored.", mlWarning);
      socket->abort();
      return;
    }
    if (read.State == THandOverState::hsIncomplete) return;
    std::string line = std::move(read.Line);
    QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    socket->disconnectFromServer();
    // Read outside the socket's signal, so that a dialog opened by a parameter does not run
    // inside it.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [line = std::move(line)] { ReceiveCommandLine(line); });
  });
}

// Hands the line to the running instance. Once connected, the line counts as handed over even
// when the write then fails: becoming a second first instance would be worse.
bool HandOver(QLocalSocket& socket, std::string_view commandLine) {
  const QByteArray message = HandOverMessage(LimitHandOver(commandLine));
  socket.write(message);
  bool written = true;
  while (written && socket.bytesToWrite() > 0) written = socket.waitForBytesWritten(kWriteWaitMs);
  if (written) {
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWriteWaitMs);
  }
  return written;
}

void ReportInstanceError(const QString& text) {
  ErrorMsg(text.toUtf8().toStdString());
}

}  // namespace

std::string InstanceNameFor(std::string_view exePath, std::string_view user,
                            std::size_t folderLength) {
  std::string name = "Parlovex-";
  name.append(user).append("-");
  for (const char c : exePath) {
    if (c != '/') name += c;
  }
  if (folderLength + name.size() <= kMaxSocketPath && !user.empty() && !exePath.empty()) {
    return name;
  }
  QByteArray key(user.data(), static_cast<qsizetype>(user.size()));
  key.append('\0').append(exePath.data(), static_cast<qsizetype>(exePath.size()));
  const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
  return "Parlovex-" + hash.left(32).toStdString();
}

std::string InstanceFolder() {
  std::string folder = EnvironmentValue("XDG_RUNTIME_DIR");
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) folder = AppTempDir();
  if (folder.empty()) folder = "/tmp/";
  if (!folder.ends_with('/')) folder += '/';
  return folder;
}

std::string InstanceName() {
  if (!State().NameOverride.empty()) return State().NameOverride;
  const std::string fromEnvironment = EnvironmentValue("PARLOVEX_INSTANCE");
  if (!fromEnvironment.empty()) return fromEnvironment;
  return InstanceNameFor(ExeFileName(), LoginName(), InstanceFolder().size());
}

void SetInstanceName(std::string_view name) {
  State().NameOverride = std::string(name);
}

std::string InstanceSocketPath() {
  return InstanceFolder() + InstanceName();
}

QByteArray HandOverMessage(std::string_view line) {
  const std::string message = HandOverBytes(line);
  return QByteArray(message.data(), static_cast<qsizetype>(message.size()));
}

bool InitInstance(const std::string& commandLine) {
  TInstanceState& state = State();
  if (state.Server) return true;
  const QString socketPath = ToQString(InstanceSocketPath());
  // Two starts at the same moment: the lock makes "look for a server, else become it" one step.
  QLockFile lock(socketPath + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) {
    MainLogAdd("The single-instance lock could not be taken; going on without it.", mlWarning);
  }

  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (socket.waitForConnected(kConnectWaitMs)) {
    // Started from a terminal, the user sees there why no second window opens.
    if (!HandOver(socket, commandLine)) {
      MainLogAdd("Handing the command line to the running instance failed: " +
                     socket.errorString().toStdString(),
                 mlError);
      std::fputs(
          "Parlovex is already running, but the command line could not be handed over to "
          "its window.\n",
          stderr);
    } else {
      std::fputs("Parlovex is already running: the command line was handed over to its window.\n",
                 stdout);
      std::fflush(stdout);
    }
    return false;
  }

  // No server answers: a socket file left by an instance that was killed is removed.
  QLocalServer::removeServer(socketPath);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(socketPath)) {
    ReportInstanceError(server->errorString());
    return true;
  }
  QLocalServer* raw = server.get();
  QObject::connect(raw, &QLocalServer::newConnection, raw, [raw] {
    while (QLocalSocket* socket = raw->nextPendingConnection()) AcceptConnection(socket);
  });
  state.Server = std::move(server);
  return true;
}

void SetInstanceWindow(QWidget* mainWindow) {
  State().Window = mainWindow;
}

void FinalizeInstance() {
  TInstanceState& state = State();
  if (state.Server) state.Server->close();  // removes the socket file
  state.Server.reset();
  state.Window = nullptr;
}

}  // namespace parlovex
