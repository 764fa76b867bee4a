#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include <QObject>
#include <QString>

#include "app/deeplink.h"

class QLocalServer;
class QLocalSocket;

// Single instance: the first instance listens on a local socket in the user's runtime folder,
// and a later start that carries a link hands the link over and exits.
namespace nubex::app::main {

// "<runtime folder>/<scheme>-deeplink"; the runtime folder is the user's own ($XDG_RUNTIME_DIR).
QString deeplink_socket_path(std::string_view scheme);

// True only when an instance listens at `socket_path` and took every byte of `link`. A link
// longer than MAX_DEEPLINK_MESSAGE is never sent: the listener would drop it, so the caller
// keeps it for itself.
bool send_deeplink_to_running_instance(
    std::string_view link, const QString& socket_path,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

// The listening end. It runs on the UI thread's event loop (QLocalServer is asynchronous), so
// no thread of its own is needed; each connection is read without blocking and only puts a
// batch of one link into the queue. Connections from other users are dropped, as is a
// message over MAX_DEEPLINK_MESSAGE bytes or one not finished within the read time-out.
class DeeplinkListener final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds DEFAULT_READ_TIMEOUT{2000};

    explicit DeeplinkListener(std::shared_ptr<DeepLinkQueue> queue, QObject* parent = nullptr);
    ~DeeplinkListener() override;

    // Starts listening at `socket_path`, reachable by this user only. A socket file that no
    // process answers is a leftover of a crash and is replaced; one that answers belongs to a
    // running instance, and then this one does not listen (false).
    bool listen(const QString& socket_path);
    bool is_listening() const;
    // Stops listening and frees the socket's name for the next instance.
    void close();

    void set_read_timeout(std::chrono::milliseconds timeout) { read_timeout_ = timeout; }

  Q_SIGNALS:
    // A link was put into the queue.
    void link_queued();

  private:
    void accept_connections();
    void serve(QLocalSocket* socket);

    std::shared_ptr<DeepLinkQueue> queue_;
    QLocalServer* server_;
    std::chrono::milliseconds read_timeout_ = DEFAULT_READ_TIMEOUT;
};

} // namespace nubex::app::main
