#include "app/deeplink_socket.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "core/utf8.h"

#if defined(__linux__)
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace nubex::app::main {

namespace {

int ms(std::chrono::milliseconds d) {
    return static_cast<int>(d.count());
}

// The connecting process belongs to this user. Elsewhere the access option of the server
// already limits who can connect.
bool peer_is_same_user(const QLocalSocket& socket) {
#if defined(__linux__)
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0) return false;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == geteuid();
#else
    (void)socket;
    return true;
#endif
}

} // namespace

QString deeplink_socket_path(std::string_view scheme) {
    const QString name = QString::fromStdString(deeplink_socket_name(scheme));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) return name;
    return dir + QLatin1Char('/') + name;
}

bool send_deeplink_to_running_instance(std::string_view link, const QString& socket_path,
                                       std::chrono::milliseconds timeout) {
    if (link.empty() || link.size() > MAX_DEEPLINK_MESSAGE) return false;
    QLocalSocket socket;
    socket.connectToServer(socket_path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(ms(timeout))) return false;
    const auto size = static_cast<qint64>(link.size());
    if (socket.write(link.data(), size) != size) return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(ms(timeout))) return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(ms(timeout));
    return true;
}

DeeplinkListener::DeeplinkListener(std::shared_ptr<DeepLinkQueue> queue, QObject* parent)
    : QObject(parent), queue_(std::move(queue)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &DeeplinkListener::accept_connections);
}

DeeplinkListener::~DeeplinkListener() = default;

bool DeeplinkListener::is_listening() const {
    return server_->isListening();
}

void DeeplinkListener::close() {
    server_->close();
}

bool DeeplinkListener::listen(const QString& socket_path) {
    // Qt binds a socket with access options under a temporary name and renames it into place,
    // which would silently replace a running instance's socket; so ask first who is there.
    if (QFileInfo::exists(socket_path)) {
        QLocalSocket probe;
        probe.connectToServer(socket_path);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
        // Nobody answers: the socket file outlived a crashed instance.
        QLocalServer::removeServer(socket_path);
    }
    return server_->listen(socket_path);
}

void DeeplinkListener::accept_connections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peer_is_same_user(*socket)) {
            socket->abort();
            continue;
        }
        serve(socket);
    }
}

void DeeplinkListener::serve(QLocalSocket* socket) {
    // One message per connection: the bytes up to the client's disconnect.
    struct Read {
        QByteArray bytes;
        bool dropped = false;
    };
    auto read = std::make_shared<Read>();
    auto drop = [socket, read] {
        read->dropped = true;
        read->bytes.clear();
        socket->abort();
        socket->deleteLater();
    };
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, drop);
    timer->start(ms(read_timeout_));
    auto take = [socket, read, drop] {
        if (read->dropped) return;
        read->bytes += socket->readAll();
        if (static_cast<std::size_t>(read->bytes.size()) > MAX_DEEPLINK_MESSAGE) drop();
    };
    connect(socket, &QLocalSocket::readyRead, socket, take);
    auto finish = [this, read, take] {
        take();
        if (read->dropped || read->bytes.isEmpty()) return;
        const std::string_view raw(read->bytes.constData(),
                                   static_cast<std::size_t>(read->bytes.size()));
        std::string link = utf8::sanitize(raw);
        read->bytes.clear();
        read->dropped = true; // a connection yields at most one link
        queue_->send({std::move(link)});
        Q_EMIT link_queued();
    };
    connect(socket, &QLocalSocket::disconnected, this, finish);
    // Bytes that came with the connection, and a client that has already gone.
    take();
    if (socket->state() == QLocalSocket::UnconnectedState) finish();
}

} // namespace nubex::app::main
