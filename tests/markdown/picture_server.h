#pragma once

// The HTTPS server of the viewer's picture tests (they trust its certificate through the fetch
// policy's CA file): canned replies by path and a record of the requests that reached it.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nubex::markdown::test {

struct PictureReply {
    int status = 200;
    std::string body;
    std::string content_type = "image/png";
    std::vector<std::pair<std::string, std::string>> headers{};
};

struct SeenRequest {
    std::string path;
    std::string cookie; // the Cookie header, empty when none was sent
};

class PictureServer {
  public:
    PictureServer();
    ~PictureServer();
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    int port() const;
    // "https://127.0.0.1:<port>"
    std::string base_url() const;
    // The PEM file of the server's certificate.
    const std::string& ca_file() const;

    void serve(const std::string& path, PictureReply reply);
    // `path` redirects (302) to `to`.
    void redirect(const std::string& path, const std::string& to);

    std::vector<SeenRequest> requests() const;
    std::size_t count(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A PNG of `width` × `height` pixels in one colour.
std::string png_bytes(int width, int height);

} // namespace nubex::markdown::test
