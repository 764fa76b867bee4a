#include "support/https_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace nubex::test {

namespace {

// Turns a C free function into a stateless deleter. `unique_ptr` skips it for null, which matters
// for `fclose`, where a null stream is undefined behaviour.
template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const noexcept { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using FilePtr = std::unique_ptr<FILE, Deleter<std::fclose>>;

// Issuer and subject in the context are the same certificate because it signs itself.
// `X509_add_ext` stores a copy, so the extension made here must still be freed.
void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A P-256 key and a certificate for 127.0.0.1 and localhost, valid for a day, written as PEM.
void write_certificate(const std::filesystem::path& cert_path,
                       const std::filesystem::path& key_path) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) throw std::runtime_error("cannot make a key");
    CertPtr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, the first version with extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(getpid()));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Copies the name, so the CN has to be in it already.
    X509_set_issuer_name(cert.get(), name);
    add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Clients check an IP address against the IP entries, not the DNS ones, hence both forms.
    add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // The signature covers the fields set above, so it has to come after them.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the certificate");
    FilePtr cert_file(std::fopen(cert_path.c_str(), "w"));
    FilePtr key_file(std::fopen(key_path.c_str(), "w"));
    if (!cert_file || !key_file || !PEM_write_X509(cert_file.get(), cert.get()) ||
        !PEM_write_PrivateKey(key_file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        throw std::runtime_error("cannot write the certificate");
}

std::filesystem::path make_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nubex-https-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
    return pattern;
}

} // namespace

struct HttpsServer::Impl {
    // Declared first because the two paths below are built from it.
    std::filesystem::path folder = make_folder();
    std::string cert_file = (folder / "cert.pem").string();
    std::string key_file = (folder / "key.pem").string();
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = -1;
};

HttpsServer::HttpsServer(const std::function<void(httplib::Server&)>& routes)
    : impl_(std::make_unique<Impl>()) {
    write_certificate(impl_->cert_file, impl_->key_file);
    impl_->server =
        std::make_unique<httplib::SSLServer>(impl_->cert_file.c_str(), impl_->key_file.c_str());
    if (!impl_->server->is_valid()) throw std::runtime_error("cannot start the HTTPS server");
    routes(*impl_->server);
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    // The thread borrows a raw pointer; the destructor joins it before `Impl` frees the server.
    impl_->thread = std::thread([server = impl_->server.get()] { server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it before returning.
    while (!impl_->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsServer::~HttpsServer() {
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    // The error-code overload keeps a failed delete from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(impl_->folder, ec);
}

int HttpsServer::port() const { return impl_->port; }

std::string HttpsServer::base_url() const {
    return "https://127.0.0.1:" + std::to_string(impl_->port);
}

const std::string& HttpsServer::ca_file() const { return impl_->cert_file; }

} // namespace nubex::test
