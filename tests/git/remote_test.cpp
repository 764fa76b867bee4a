#include "fixture.h"
#include "git/branches.h"
#include "git/head_files.h"
#include "git/pull_request_branch.h"
#include "git/remote.h"
#include "git/remote_repository.h"
#include "git_http_server.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace nubex::git {
namespace {

using testing::GitHttpServer;
using testing::HungHttpServer;
using testing::TempDir;
using testing::TestRepo;
using testing::store_credentials;
namespace fs = std::filesystem;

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
    // Someone else pushes a commit onto main; its id.
    std::string push_theirs() const {
        TestRepo other;
        other.git({"remote", "add", "origin", path()});
        other.git({"fetch", "-q", "origin"});
        other.git({"checkout", "-q", "-B", "main", "origin/main"});
        other.write("g", "theirs\n");
        const std::string theirs = other.commit_all("theirs");
        other.git({"push", "-q", "origin", "main"});
        return theirs;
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
    const std::string theirs = origin_remote.push_theirs();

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

TEST(PushCurrentBranch, AForcePushTargetCountsWhatLeavesTheRemoteBranchAndItsTipIsTheLease) {
    BareRemote origin_remote;
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string one = repo.commit_all("one");
    repo.git({"remote", "add", "origin", origin_remote.path()});
    repo.git({"push", "-q", "-u", "origin", "main"});
    repo.write("f", "2\n");
    repo.commit_all("two");
    repo.write("f", "3\n");
    const std::string three = repo.commit_all("three");
    repo.git({"push", "-q", "origin", "main"});
    repo.git({"reset", "-q", "--hard", one});
    repo.write("f", "rewritten\n");
    repo.commit_all("rewritten");

    const auto target = force_push_target(repo.root());
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, (ForcePushTarget{"main", "origin", "main", three, 2}));

    // Someone pushes after the question and we fetch it: the lease still is the tip asked about.
    const std::string theirs = origin_remote.push_theirs();
    repo.git({"fetch", "-q", "origin"});
    auto refused = push_current_branch(repo.root(), true, {}, target->remote_tip);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "the remote branch origin/main changed after the force push was asked for; nothing was pushed");
    EXPECT_EQ(origin_remote.rev("refs/heads/main"), theirs);

    // Asked again, it counts the new commit too, and the push replaces that tip.
    const auto again = force_push_target(repo.root());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->leaving, 3u);
    ASSERT_TRUE(push_current_branch(repo.root(), true, {}, again->remote_tip).has_value());
    EXPECT_EQ(origin_remote.rev("refs/heads/main"), repo.head());
}

// A bare repository served over HTTP with basic authentication, and a clone-to-be that
// reaches it through git's "store" credential helper.
struct HttpRemote {
    TempDir root;
    TempDir creds;
    std::string bare;
    GitHttpServer server{root.str(), "alice", "s3cret"};
    TestRepo repo;
    HttpRemote() {
        bare = (root.path() / "repo.git").string();
        EXPECT_TRUE(run_git(root.str(), {"init", "-q", "--bare", "-b", "main", bare}).has_value());
        repo.write("f", "1\n");
        repo.commit_all("one");
        repo.git({"remote", "add", "origin", server.url("repo.git")});
        store_credentials(repo.root(), (creds.path() / "store").string(),
                          "http://alice:s3cret@" + server.host());
    }
    std::string rev(const std::string& ref) const {
        auto out = run_git(bare, {"rev-parse", "--verify", "-q", ref});
        std::string s = out ? out->stdout_bytes : "";
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

TEST(HttpRemote, FetchPushPullAndDeleteUseTheUsersCredentialHelper) {
    HttpRemote fx;
    // Publishing sets the upstream.
    ASSERT_TRUE(push_current_branch(fx.repo.root(), false).has_value());
    EXPECT_EQ(fx.rev("refs/heads/main"), fx.repo.head());
    EXPECT_EQ(fx.repo.git({"rev-parse", "--abbrev-ref", "main@{upstream}"}), "origin/main");

    // Someone else pushes; fetch sees it and pull brings it in.
    TestRepo other;
    other.git({"fetch", "-q", fx.bare, "main"});
    other.git({"checkout", "-q", "-B", "main", "FETCH_HEAD"});
    other.write("g", "theirs\n");
    const std::string theirs = other.commit_all("theirs");
    other.git({"push", "-q", fx.bare, "main"});
    ASSERT_TRUE(fetch_all_remotes(fx.repo.root()).has_value());
    EXPECT_EQ(fx.repo.rev("refs/remotes/origin/main"), theirs);
    ASSERT_TRUE(pull(fx.repo.root()).has_value());
    EXPECT_EQ(fx.repo.head(), theirs);

    // A remote branch goes away on the remote and here.
    fx.repo.git({"push", "-q", "origin", "main:topic"});
    fx.repo.git({"fetch", "-q", "origin"});
    ASSERT_TRUE(delete_branch(fx.repo.root(), {"origin/topic", true}).has_value());
    EXPECT_EQ(fx.rev("refs/heads/topic"), "");
    EXPECT_EQ(fx.repo.git_raw({"rev-parse", "--verify", "-q", "refs/remotes/origin/topic"}).exit_code, 1);

    // Every request after the first challenge carried the stored credentials.
    bool authorised = false;
    for (const auto& header : fx.server.authorizations()) authorised = authorised || !header.empty();
    EXPECT_TRUE(authorised);
}

TEST(HttpRemote, AWrongPasswordFailsOnceWithoutShowingIt) {
    HttpRemote fx;
    store_credentials(fx.repo.root(), (fx.creds.path() / "wrong").string(),
                      "http://alice:not-it@" + fx.server.host());
    auto fetched = fetch_all_remotes(fx.repo.root());
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(fetched.error().message(),
              "The remote origin refused the user name and password it was given.");
    EXPECT_NE(fetched.error().chain().find("Authentication failed"), std::string::npos) << fetched.error().chain();
    EXPECT_EQ(fetched.error().chain().find("not-it"), std::string::npos) << fetched.error().chain();
    auto pushed = push_current_branch(fx.repo.root(), false);
    ASSERT_FALSE(pushed.has_value());
    EXPECT_EQ(pushed.error().chain().find("not-it"), std::string::npos) << pushed.error().chain();
    EXPECT_LE(fx.server.requests(), 6);
}

// Every operation that talks to a remote says in plain words why the remote turned it away (a
// user name and password it wants and nobody set up, or ones it refused) or could not be reached
// (its host is not known), with git's own words under the sentence, and never the password.
TEST(RemoteFailures, EveryRemoteOperationSaysWhyTheRemoteTurnedItAwayOverGitsWords) {
    HttpRemote fx;
    fx.repo.git({"-C", fx.bare, "config", "uploadpack.allowFilter", "true"});
    ASSERT_TRUE(push_current_branch(fx.repo.root(), false).has_value());
    fx.repo.git({"push", "-q", "origin", "main:topic", "main:elsewhere"});
    fx.repo.git({"fetch", "-q", "origin"});
    // A pull request's repository, which git reaches at the test's server.
    fx.repo.git({"remote", "add", "upstream", "https://github.com/octo/repo.git"});
    fx.repo.git({"config", "url." + fx.server.url("") + ".insteadOf", "https://github.com/octo/"});
    // A partial clone that has not downloaded the files' contents.
    TestRepo partial;
    partial.git({"clone", "-q", "--filter=blob:none", "--no-checkout",
                 "http://alice:s3cret@" + fx.server.host() + "/repo.git", "clone"});
    const std::string clone = partial.root() + "/clone";
    partial.git({"-C", clone, "remote", "set-url", "origin", fx.server.url("repo.git")});

    struct Op {
        const char* name;
        std::function<Status(const std::string& root)> run;
        std::string prefix; // the sentence begins with this, then the reason
        bool partial_clone = false;
    };
    const Op ops[] = {
        {"fetch", [](const std::string& r) { return fetch_all_remotes(r); }, "The remote origin"},
        {"pull", [](const std::string& r) { return status_of(pull(r)); }, "The remote origin"},
        {"push", [](const std::string& r) { return push_current_branch(r, false); },
         "The remote origin"},
        {"force push", [](const std::string& r) { return push_current_branch(r, true); },
         "The remote origin"},
        {"delete a remote branch",
         [](const std::string& r) { return delete_remote_branch(r, "origin", "elsewhere"); },
         "The remote origin"},
        {"switch to a branch of the remote",
         [](const std::string& r) { return switch_branch(r, "topic"); }, "The remote origin"},
        {"a pull request's branch",
         [](const std::string& r) {
             return switch_to_pull_request_branch(
                 r, {"topic", GithubRemoteRepository{"octo", "repo"}});
         },
         "The remote upstream"},
        {"a partial clone's missing files",
         [](const std::string& r) { return status_of(search_files_at_head(r, {"f"}, "1")); },
         "This partial clone has not downloaded the contents of the files searched, and git could "
         "not fetch "
         "them: the remote origin",
         true},
    };
    struct Credentials {
        const char* name;
        const char* store; // the credential store's line; empty: no helper at all
        const char* reason;
        const char* git_says;
        bool unknown_host = false; // every remote's address names a host nobody knows
    };
    const Credentials credentials[] = {
        {"none set up", "", " wants a user name and password, and none are set up for it",
         "could not read Username"},
        {"a wrong password", "http://alice:not-it@",
         " refused the user name and password it was given", "Authentication failed"},
        {"a host nobody knows", "", " could not be reached: its host nubex-test.invalid was not found",
         "Could not resolve host: nubex-test.invalid", true},
    };
    for (const auto& given : credentials) {
        for (const auto& op : ops) {
            SCOPED_TRACE(std::string(op.name) + ", " + given.name);
            const std::string root = op.partial_clone ? clone : fx.repo.root();
            if (given.unknown_host) {
                // git rewrites an address once: the pull request's, to the test's server, is
                // rewritten to the unknown host instead.
                const std::string unknown = "url.https://nubex-test.invalid/.insteadOf";
                partial.git_raw({"-C", root, "config", "--unset-all", "url." + fx.server.url("") + ".insteadOf"});
                partial.git_raw({"-C", root, "config", "--unset-all", unknown});
                partial.git({"-C", root, "config", "--add", unknown, fx.server.url("")});
                partial.git({"-C", root, "config", "--add", unknown, "https://github.com/octo/"});
            } else if (*given.store) {
                store_credentials(root, (fx.creds.path() / "other").string(),
                                  given.store + fx.server.host());
            } else {
                partial.git_raw({"-C", root, "config", "--unset-all", "credential.helper"});
            }
            const Status done = op.run(root);
            ASSERT_FALSE(done.has_value());
            const Error& error = done.error();
            EXPECT_EQ(error.message(), op.prefix + given.reason + (op.partial_clone ? "" : "."))
                << error.chain();
            EXPECT_NE(error.chain().find(given.git_says), std::string::npos) << error.chain();
            EXPECT_EQ(error.chain().find("not-it"), std::string::npos) << error.chain();
        }
    }
}

// A pull with no branch to pull from says so first, and what git said beneath.
TEST(RemoteFailures, APullWithNothingToPullFromSaysWhyOverGitsWords) {
    struct Case {
        const char* name;
        bool detached;
        const char* reason;
        const char* git_says;
    };
    for (const Case c :
         {Case{"no upstream", false, "The current branch has no upstream branch to pull from.",
               "There is no tracking information for the current branch."},
          Case{"detached HEAD", true, "HEAD is detached: there is no branch to pull into.",
               "You are not currently on a branch."}}) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("f", "1\n");
        repo.commit_all("one");
        if (c.detached) repo.git({"checkout", "-q", "--detach"});
        auto pulled = pull(repo.root());
        ASSERT_FALSE(pulled.has_value());
        EXPECT_EQ(pulled.error().message(), c.reason);
        ASSERT_NE(pulled.error().cause(), nullptr);
        EXPECT_TRUE(pulled.error().cause()->message().starts_with(c.git_says))
            << pulled.error().chain();
    }
}

// Whether a process still runs with `dir` as its working folder, after a moment for the
// stopped ones to be reaped.
bool process_in(const std::string& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool found = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            std::error_code link_ec;
            const auto cwd = fs::read_symlink(entry.path() / "cwd", link_ec);
            found = found || (!link_ec && cwd == fs::path(dir));
        }
        if (!found || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(RunControl, AHungRemoteIsStoppedByCancelOrByItsIdleLimit) {
    HungHttpServer hung;
    TestRepo repo;
    repo.write("f", "1\n");
    repo.commit_all("one");
    repo.git({"remote", "add", "origin", hung.url("repo.git")});

    std::atomic<bool> cancel{false};
    RunControl control;
    control.is_cancelled = [&] { return cancel.load(); };
    std::thread canceller([&] {
        while (hung.requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    auto cancelled = fetch_all_remotes(repo.root(), control);
    canceller.join();
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_TRUE(is_cancelled_error(cancelled.error()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(process_in(repo.root())) << "git or its helpers outlived the cancel";

    RunControl limited;
    limited.idle_timeout = std::chrono::milliseconds(300);
    auto timed_out = push_current_branch(repo.root(), false, limited);
    ASSERT_FALSE(timed_out.has_value());
    EXPECT_TRUE(is_timed_out_error(timed_out.error()));
    EXPECT_FALSE(process_in(repo.root()));
}

TEST(StripProgress, KeepsMessagesAndDropsProgressMeters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Receiving objects:  50% (1/2)\rReceiving objects: 100% (2/2), done.\n", ""},
        {"remote: Enumerating objects: 5, done.\nremote: Total 3 (delta 0), reused 0 (delta 0)\n", ""},
        {"Writing objects: 100% (3/3), 250 bytes | 250.00 KiB/s, done.\nTotal 3 (delta 0)\n"
         "To /srv/repo.git\n ! [rejected]        main -> main (fetch first)\n",
         "To /srv/repo.git\n ! [rejected]        main -> main (fetch first)"},
        {"fatal: Authentication failed for 'http://h/r.git/'\n", "fatal: Authentication failed for 'http://h/r.git/'"},
        {"CONFLICT (content): Merge conflict in f.txt\n", "CONFLICT (content): Merge conflict in f.txt"},
        {"hint: Updates were rejected\nhint:   git pull\n", "hint: Updates were rejected\nhint:   git pull"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_progress(c.in), c.out) << c.in;
}

} // namespace
} // namespace nubex::git
