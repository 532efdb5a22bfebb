#include "shell/SingleInstance.h"

#include "util/ProgramFolder.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zv::shell {

namespace {

// A request: its length, then the file names, as QDataStream writes them;
// read whole before it is used. A longer one is no request of ours.
constexpr quint32 kMaxRequestBytes = 16 * 1024 * 1024;
// A start that holds the lock may still be setting up its socket.
constexpr int kConnectTries = 20;
constexpr int kConnectWaitMs = 100;
constexpr int kAnswerWaitMs = 3000;

// The socket's and the lock's names, from the library's path as the file
// system knows it (links resolved), so that every way of naming one library
// meets the same window.
QString keyOf(const QString& libraryPath) {
    return QStringLiteral("zorvaneseo-") + nameForPath(libraryPath);
}

}  // namespace

QString SingleInstance::defaultRuntimeFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& libraryPath,
                                                      const QString& runtimeFolder) {
    const QString key = keyOf(libraryPath);
    auto lock = std::make_unique<QLockFile>(runtimeFolder + u'/' + key + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);  // a lock whose process is gone is taken over
    if (!lock->tryLock(0))
        return nullptr;
    const QString socket = runtimeFolder + u'/' + key;
    QLocalServer::removeServer(socket);  // left by a start that ended abruptly
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socket))
        server.reset();  // the window still runs; later starts just cannot reach it
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lock), std::move(server)));
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock,
                               std::unique_ptr<QLocalServer> server)
    : lock_(std::move(lock)), server_(std::move(server)) {
    if (server_)
        connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::readRequest() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint32 length = 0;
            QStringList files;
            in >> length;
            if (length > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            in >> files;
            if (!in.commitTransaction())
                return;  // the rest is on its way
            socket->write("ok");
            socket->flush();
            emit activated(files);
        });
    }
}

bool SingleInstance::handOver(const QString& libraryPath, const QString& runtimeFolder,
                              const QStringList& files) {
    QLocalSocket socket;
    const QString name = runtimeFolder + u'/' + keyOf(libraryPath);
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        socket.connectToServer(name);
        if (socket.waitForConnected(kConnectWaitMs))
            break;
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    QStringList absolute;
    for (const QString& file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    QByteArray names;
    {
        QDataStream out(&names, QIODevice::WriteOnly);
        out << absolute;
    }
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << quint32(names.size());
    }
    socket.write(request + names);
    socket.flush();
    return socket.waitForReadyRead(kAnswerWaitMs) && socket.readAll() == "ok";
}

}  // namespace zv::shell
