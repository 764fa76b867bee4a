/*
 * Answers GET requests over HTTPS with replies that tests register by path, and records what was
 * asked. The handler, installed while the server is constructed, shares a reply map and a request
 * log with the public methods, and one mutex guards both. Replies can therefore be added or
 * replaced while the server is running.
 */
#include "picture_server.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>

#include <map>
#include <mutex>

#include "support/https_server.h"

namespace nubex::markdown::test {

struct PictureServer::Impl {
    mutable std::mutex mutex;
    std::map<std::string, PictureReply> replies;
    std::vector<SeenRequest> seen;
    // Last: stopped first, so no handler runs on the maps above once they go.
    std::unique_ptr<nubex::test::HttpsServer> server;
};

PictureServer::PictureServer() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    // The handler keeps a reference to the heap-allocated Impl, whose address stays fixed for the
    // life of the PictureServer.
    impl.server = std::make_unique<nubex::test::HttpsServer>([&impl](httplib::Server& s) {
        s.set_tcp_nodelay(true);
        s.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
            PictureReply reply;
            {
                const std::lock_guard lock(impl.mutex);
                // Logged before the lookup, so requests that end in 404 are counted too. httplib's
                // path leaves out the query: "/a.png?v=2" is logged and looked up as "/a.png".
                impl.seen.push_back({req.path, req.get_header_value("Cookie")});
                const auto found = impl.replies.find(req.path);
                if (found == impl.replies.end()) {
                    res.status = 404;
                    res.set_content("<html><body>not found</body></html>", "text/html");
                    return;
                }
                // Copied so that the response is built after the lock is released, even if serve()
                // replaces the entry meanwhile.
                reply = found->second;
            }
            res.status = reply.status;
            for (const auto& [name, value] : reply.headers)
                res.set_header(name, value);
            res.set_content(reply.body, reply.content_type);
        });
    });
}

PictureServer::~PictureServer() = default;

int PictureServer::port() const {
    return impl_->server->port();
}

std::string PictureServer::base_url() const {
    return impl_->server->base_url();
}

const std::string& PictureServer::ca_file() const {
    return impl_->server->ca_file();
}

void PictureServer::serve(const std::string& path, PictureReply reply) {
    const std::lock_guard lock(impl_->mutex);
    // A second call for the same path replaces the earlier reply.
    impl_->replies[path] = std::move(reply);
}

void PictureServer::redirect(const std::string& path, const std::string& to) {
    serve(path, PictureReply{302, "", "text/plain", {{"Location", to}}});
}

std::vector<SeenRequest> PictureServer::requests() const {
    const std::lock_guard lock(impl_->mutex);
    // Returns a copy taken under the lock; later requests do not appear in it.
    return impl_->seen;
}

std::size_t PictureServer::count(const std::string& path) const {
    const std::lock_guard lock(impl_->mutex);
    std::size_t n = 0;
    for (const auto& request : impl_->seen)
        n += request.path == path ? 1 : 0;
    return n;
}

// Encodes in memory, without a file. A zero width or height makes a null image, which does not
// save, so the result is empty.
std::string png_bytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data().toStdString();
}

} // namespace nubex::markdown::test
