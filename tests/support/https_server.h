#pragma once

#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace nubex::test {

// An HTTPS server on 127.0.0.1 and a free port, with a certificate made for this server alone
// (self-signed, for 127.0.0.1 and localhost). A client trusts it by taking `ca_file` as its
// certificate authorities. `routes` adds the handlers before the server starts; they run on
// the server's threads.
class HttpsServer {
  public:
    explicit HttpsServer(const std::function<void(httplib::Server&)>& routes);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const;
    // "https://127.0.0.1:PORT"
    std::string base_url() const;
    // The certificate in PEM form, in a file that lives as long as the server.
    const std::string& ca_file() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace nubex::test
