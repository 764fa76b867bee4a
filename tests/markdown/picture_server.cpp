#include "picture_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace nubex::markdown::test {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};

void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

struct PictureServer::Impl {
    QTemporaryDir dir;
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
    std::unique_ptr<X509, CertDeleter> cert;
    std::string ca_file;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = -1;
    mutable std::mutex mutex;
    std::map<std::string, PictureReply> replies;
    std::vector<SeenRequest> seen;
};

PictureServer::PictureServer() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.key.reset(EVP_EC_gen("P-256"));
    impl.cert.reset(X509_new());
    if (!impl.key || !impl.cert) throw std::runtime_error("test certificate");
    X509* cert = impl.cert.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, impl.key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    X509_sign(cert, impl.key.get(), EVP_sha256());

    impl.ca_file = QDir(impl.dir.path()).filePath(QStringLiteral("ca.pem")).toStdString();
    FILE* pem = std::fopen(impl.ca_file.c_str(), "w");
    if (!pem) throw std::runtime_error("test certificate file");
    PEM_write_X509(pem, cert);
    std::fclose(pem);

    impl.server = std::make_unique<httplib::SSLServer>(cert, impl.key.get());
    impl.server->set_tcp_nodelay(true);
    impl.server->Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
        PictureReply reply;
        {
            const std::lock_guard lock(impl.mutex);
            impl.seen.push_back({req.path, req.get_header_value("Cookie")});
            const auto found = impl.replies.find(req.path);
            if (found == impl.replies.end()) {
                res.status = 404;
                res.set_content("<html><body>not found</body></html>", "text/html");
                return;
            }
            reply = found->second;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header(name, value);
        res.set_content(reply.body, reply.content_type);
    });
    impl.port = impl.server->bind_to_any_port("127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server->listen_after_bind(); });
    while (!impl.server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PictureServer::~PictureServer() {
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int PictureServer::port() const {
    return impl_->port;
}

std::string PictureServer::base_url() const {
    return "https://127.0.0.1:" + std::to_string(impl_->port);
}

const std::string& PictureServer::ca_file() const {
    return impl_->ca_file;
}

void PictureServer::serve(const std::string& path, PictureReply reply) {
    const std::lock_guard lock(impl_->mutex);
    impl_->replies[path] = std::move(reply);
}

void PictureServer::redirect(const std::string& path, const std::string& to) {
    serve(path, PictureReply{302, "", "text/plain", {{"Location", to}}});
}

std::vector<SeenRequest> PictureServer::requests() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

std::size_t PictureServer::count(const std::string& path) const {
    const std::lock_guard lock(impl_->mutex);
    std::size_t n = 0;
    for (const auto& request : impl_->seen)
        n += request.path == path ? 1 : 0;
    return n;
}

std::string png_bytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data().toStdString();
}

} // namespace nubex::markdown::test
