#pragma once
// Loopback HTTP servers for the tests of remote operations: one in front of `git http-backend`
// with basic authentication (the HTTPS path of real hosts, without the TLS), and one that
// accepts requests and never answers (a hung remote).

#include <memory>
#include <string>
#include <vector>

namespace nubex::git::testing {

// Serves the bare repositories under `project_root` with git's smart HTTP protocol to the one
// user `user`:`password`; other requests get 401 and a Basic challenge.
class GitHttpServer {
public:
    GitHttpServer(std::string project_root, std::string user, std::string password);
    ~GitHttpServer();
    GitHttpServer(const GitHttpServer&) = delete;
    GitHttpServer& operator=(const GitHttpServer&) = delete;

    // "127.0.0.1:PORT".
    std::string host() const;
    // "http://" + host() + "/" + repo, without credentials.
    std::string url(const std::string& repo) const;
    // Every Authorization header received, in order (empty for requests without one).
    std::vector<std::string> authorizations() const;
    int requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Accepts every request and holds it without an answer until the server goes.
class HungHttpServer {
public:
    HungHttpServer();
    ~HungHttpServer();
    HungHttpServer(const HungHttpServer&) = delete;
    HungHttpServer& operator=(const HungHttpServer&) = delete;

    std::string url(const std::string& repo) const;
    int requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Configures `credential.helper` of the repository at `repo_root` to git's "store" helper
// reading `file`, and writes `line` ("http://user:pass@host:port") into that file.
void store_credentials(const std::string& repo_root, const std::string& file, const std::string& line);

} // namespace nubex::git::testing
