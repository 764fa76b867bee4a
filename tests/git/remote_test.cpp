#include "fixture.h"
#include "git/detail/remote_callbacks.h"
#include "git/remote.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;

// A bare repository to push to and fetch from, by path.
struct BareRemote {
    TempDir dir;
    std::string path() const { return dir.str(); }
    BareRemote() {
        auto out = run_git(dir.str(), {"init", "-q", "--bare", "-b", "main"});
        EXPECT_TRUE(out && out->exit_code == 0);
    }
    std::string rev(const std::string& ref) const {
        auto out = run_git(dir.str(), {"rev-parse", "--verify", "-q", ref});
        std::string s = out ? out->stdout_bytes : "";
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

TEST(FetchAllRemotes, FetchesInOrderAndStopsAtTheFirstFailure) {
    BareRemote origin_remote, upstream_remote;
    TestRepo producer;
    producer.write("f", "1\n");
    const std::string tip = producer.commit_all("one");
    producer.git({"push", "-q", upstream_remote.path(), "main"});
    producer.git({"push", "-q", origin_remote.path(), "main"});

    TestRepo repo;
    EXPECT_TRUE(fetch_all_remotes(repo.root()).has_value());  // no remotes: nothing to do
    repo.git({"remote", "add", "origin", "/nonexistent/nubex/remote.git"});
    repo.git({"remote", "add", "upstream", upstream_remote.path()});
    auto failed = fetch_all_remotes(repo.root());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "fetch remote origin");
    EXPECT_EQ(repo.git_raw({"rev-parse", "--verify", "-q", "refs/remotes/upstream/main"}).exit_code, 1);

    repo.git({"remote", "set-url", "origin", origin_remote.path()});
    ASSERT_TRUE(fetch_all_remotes(repo.root()).has_value());
    EXPECT_EQ(repo.rev("refs/remotes/origin/main"), tip);
    EXPECT_EQ(repo.rev("refs/remotes/upstream/main"), tip);
}

TEST(PushCurrentBranch, PushesToTheUpstreamOrPublishesToTheOnlyRemote) {
    BareRemote origin_remote;
    TestRepo repo;
    repo.write("f", "1\n");
    repo.commit_all("one");
    repo.git({"remote", "add", "origin", origin_remote.path()});
    repo.git({"push", "-q", "-u", "origin", "main"});
    repo.write("f", "2\n");
    const std::string two = repo.commit_all("two");
    ASSERT_TRUE(push_current_branch(repo.root(), false).has_value());
    EXPECT_EQ(origin_remote.rev("refs/heads/main"), two);

    repo.git({"checkout", "-q", "-b", "topic"});
    ASSERT_TRUE(push_current_branch(repo.root(), false).has_value());
    EXPECT_EQ(origin_remote.rev("refs/heads/topic"), two);
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "topic@{upstream}"}), "origin/topic");

    // No origin, one remote: published there; two remotes: refused.
    BareRemote mine_remote;
    repo.git({"remote", "rename", "origin", "mine"});
    repo.git({"checkout", "-q", "-b", "other"});
    ASSERT_TRUE(push_current_branch(repo.root(), false).has_value());
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "other@{upstream}"}), "mine/other");
    repo.git({"remote", "add", "second", mine_remote.path()});
    repo.git({"checkout", "-q", "-b", "third"});
    EXPECT_EQ(push_current_branch(repo.root(), false).error().message(),
              "no upstream configured and no publish remote available");
    repo.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(push_current_branch(repo.root(), false).error().message(),
              "no upstream configured and no publish remote available");
}

TEST(PushCurrentBranch, ForcePushIsALeaseThatNeverOverwritesUnseenCommits) {
    BareRemote origin_remote;
    TestRepo repo;
    repo.write("f", "1\n");
    repo.commit_all("one");
    repo.git({"remote", "add", "origin", origin_remote.path()});
    repo.git({"push", "-q", "-u", "origin", "main"});

    // Someone else pushes a commit we have not fetched.
    TestRepo other;
    other.git({"remote", "add", "origin", origin_remote.path()});
    other.git({"fetch", "-q", "origin"});
    other.git({"checkout", "-q", "-B", "main", "origin/main"});
    other.write("g", "theirs\n");
    const std::string theirs = other.commit_all("theirs");
    other.git({"push", "-q", "origin", "main"});

    repo.write("f", "rewritten\n");
    repo.git({"commit", "-q", "-a", "--amend", "-m", "rewritten"});
    auto refused = push_current_branch(repo.root(), true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "the remote branch origin/main has commits that were not fetched; fetch before force pushing");
    EXPECT_EQ(origin_remote.rev("refs/heads/main"), theirs);

    // A plain push of diverged history is refused too.
    EXPECT_FALSE(push_current_branch(repo.root(), false).has_value());
    EXPECT_EQ(origin_remote.rev("refs/heads/main"), theirs);

    // Once fetched (seen), the forced push replaces it.
    repo.git({"fetch", "-q", "origin"});
    ASSERT_TRUE(push_current_branch(repo.root(), true).has_value());
    EXPECT_EQ(origin_remote.rev("refs/heads/main"), repo.head());
}

TEST(Credentials, AnAuthenticationFailureGivesUpInsteadOfLooping) {
    httplib::Server server;
    std::atomic<int> requests{0};
    server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.status = 401;
        res.set_header("WWW-Authenticate", "Negotiate");
        res.set_header("WWW-Authenticate", "Basic realm=\"x\"");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    TestRepo repo;
    repo.git({"remote", "add", "origin",
              "http://alice:s3cret@127.0.0.1:" + std::to_string(port) + "/repo.git"});
    auto r = fetch_all_remotes(repo.root());
    server.stop();
    t.join();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "fetch remote origin");
    EXPECT_EQ(r.error().chain().find("s3cret"), std::string::npos) << r.error().chain();
    EXPECT_LE(requests.load(), 4);
}

TEST(KnownHosts, HostKeysAreCheckedAgainstTheFile) {
    TempDir dir;
    // An ed25519 key blob: the type name and 32 key bytes, each with its length.
    auto blob = [](char fill) {
        std::string b;
        auto put = [&](const std::string& s) {
            const uint32_t n = static_cast<uint32_t>(s.size());
            b += static_cast<char>(n >> 24);
            b += static_cast<char>(n >> 16);
            b += static_cast<char>(n >> 8);
            b += static_cast<char>(n);
            b += s;
        };
        put("ssh-ed25519");
        put(std::string(32, fill));
        return b;
    };
    auto base64 = [](const std::string& in) {
        static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t i = 0;
        for (; i + 2 < in.size(); i += 3) {
            const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
            out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
        }
        if (i + 1 == in.size()) {
            const uint32_t v = uint8_t(in[i]) << 16;
            out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
        } else if (i + 2 == in.size()) {
            const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
            out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
        }
        return out;
    };
    const std::string file = (dir.path() / "known_hosts").string();
    testing::write_file(file, "git.example.com ssh-ed25519 " + base64(blob('k')) + "\n");
    using detail::KnownHost;
    EXPECT_EQ(detail::check_known_host(file, "git.example.com", blob('k'), GIT_CERT_SSH_RAW_TYPE_KEY_ED25519),
              KnownHost::Match);
    EXPECT_EQ(detail::check_known_host(file, "git.example.com", blob('x'), GIT_CERT_SSH_RAW_TYPE_KEY_ED25519),
              KnownHost::Mismatch);
    EXPECT_EQ(detail::check_known_host(file, "other.example.com", blob('k'), GIT_CERT_SSH_RAW_TYPE_KEY_ED25519),
              KnownHost::NotFound);
    EXPECT_EQ(detail::check_known_host(file + ".missing", "git.example.com", blob('k'),
                                       GIT_CERT_SSH_RAW_TYPE_KEY_ED25519),
              KnownHost::NotFound);
}

} // namespace
} // namespace nubex::git
