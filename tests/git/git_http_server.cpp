#include "git_http_server.h"

#include "core/base64.h"
#include "core/posix_handles.h"
#include "fixture.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nubex::git::testing {

namespace {

struct CgiReply {
    int status = 500;
    std::string content_type = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Runs `git http-backend` as a CGI program for one request.
CgiReply run_http_backend(const std::string& root, const httplib::Request& req, const std::string& user) {
    TempDir scratch;
    const auto body_file = scratch.path() / "body";
    write_file(body_file, req.body);

    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    const std::string query = req.target.find('?') == std::string::npos ? std::string()
                                                                         : req.target.substr(req.target.find('?') + 1);
    env.push_back("GIT_PROJECT_ROOT=" + root);
    env.push_back("GIT_HTTP_EXPORT_ALL=1");
    env.push_back("REQUEST_METHOD=" + req.method);
    env.push_back("PATH_INFO=" + req.path);
    env.push_back("QUERY_STRING=" + query);
    env.push_back("CONTENT_TYPE=" + req.get_header_value("Content-Type"));
    env.push_back("CONTENT_LENGTH=" + std::to_string(req.body.size()));
    env.push_back("REMOTE_USER=" + user);
    env.push_back("REMOTE_ADDR=127.0.0.1");
    if (req.has_header("Git-Protocol")) env.push_back("GIT_PROTOCOL=" + req.get_header_value("Git-Protocol"));
    // The server already inflated a gzip body unless it came through untouched.
    if (req.body.size() >= 2 && static_cast<unsigned char>(req.body[0]) == 0x1f &&
        static_cast<unsigned char>(req.body[1]) == 0x8b)
        env.emplace_back("HTTP_CONTENT_ENCODING=gzip");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    Fd out_read(out[0]), out_write(out[1]);
    SpawnActions fa;
    posix_spawn_file_actions_addopen(fa.get(), 0, body_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(fa.get(), out_write.get(), 1);
    posix_spawn_file_actions_addopen(fa.get(), 2, "/dev/null", O_WRONLY, 0);
    std::string git = "git", backend = "http-backend";
    char* argv[] = {git.data(), backend.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "git", fa.get(), nullptr, argv, envp.data());
    out_write.reset();
    if (rc != 0) return {};
    std::string output;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(out_read.get(), buf, sizeof buf)) != 0) {
        if (n > 0) output.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    CgiReply reply;
    reply.status = 200;
    size_t split = output.find("\r\n\r\n");
    size_t skip = 4;
    if (split == std::string::npos) {
        split = output.find("\n\n");
        skip = 2;
    }
    if (split == std::string::npos) return reply;
    std::string head = output.substr(0, split);
    reply.body = output.substr(split + skip);
    size_t start = 0;
    while (start < head.size()) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            if (name == "Status") reply.status = std::stoi(value);
            else if (name == "Content-Type") reply.content_type = value;
            else reply.headers.emplace_back(name, value);
        }
        start = end + 1;
    }
    return reply;
}

} // namespace

struct GitHttpServer::Impl {
    std::string root, user, password;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> authorizations;

    void handle(const httplib::Request& req, httplib::Response& res) {
        const std::string auth = req.get_header_value("Authorization");
        {
            std::lock_guard lock(mutex);
            authorizations.push_back(auth);
        }
        bool allowed = false;
        if (auth.starts_with("Basic ")) {
            auto decoded = decode_base64_strict(auth.substr(6));
            allowed = decoded && *decoded == user + ":" + password;
        }
        if (!allowed) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"git\"");
            return;
        }
        CgiReply reply = run_http_backend(root, req, user);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        res.set_content(reply.body, reply.content_type);
    }
};

GitHttpServer::GitHttpServer(std::string project_root, std::string user, std::string password)
    : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(project_root);
    impl_->user = std::move(user);
    impl_->password = std::move(password);
    auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
}

GitHttpServer::~GitHttpServer() {
    impl_->server.stop();
    impl_->thread.join();
}

std::string GitHttpServer::host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::string GitHttpServer::url(const std::string& repo) const { return "http://" + host() + "/" + repo; }

std::vector<std::string> GitHttpServer::authorizations() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->authorizations;
}

int GitHttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(impl_->authorizations.size());
}

struct HungHttpServer::Impl {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::atomic<int> requests{0};
};

HungHttpServer::HungHttpServer() : impl_(std::make_unique<Impl>()) {
    auto hold = [impl = impl_.get()](const httplib::Request&, httplib::Response& res) {
        ++impl->requests;
        std::unique_lock lock(impl->mutex);
        impl->released.wait(lock, [impl] { return impl->stopping; });
        res.status = 503;
    };
    impl_->server.Get(".*", hold);
    impl_->server.Post(".*", hold);
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
}

HungHttpServer::~HungHttpServer() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->released.notify_all();
    impl_->server.stop();
    impl_->thread.join();
}

std::string HungHttpServer::url(const std::string& repo) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/" + repo;
}

int HungHttpServer::requests() const { return impl_->requests.load(); }

void store_credentials(const std::string& repo_root, const std::string& file, const std::string& line) {
    write_file(file, line + "\n");
    auto out = run_git(repo_root, {"config", "credential.helper", "store --file \"" + file + "\""});
    if (!out || out->exit_code != 0) throw std::runtime_error("git config credential.helper failed");
}

} // namespace nubex::git::testing
