#include "fixture.h"
#include "git/remote_repository.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <functional>
#include <string>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;

TEST(ParseGithubRemoteUrl, AcceptsTheFourShapesOnly) {
    const GithubRemoteRepository demo{"octo", "demo"};
    for (const char* url : {"https://github.com/octo/demo", "https://github.com/octo/demo.git",
                            "http://github.com/octo/demo/", "ssh://git@github.com/octo/demo.git",
                            "git@github.com:octo/demo.git", "  git@github.com:octo/demo  ",
                            "https://github.com//octo//demo.git/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(parse_github_remote_url(url), demo);
    }
    for (const char* url : {"https://github.com/octo/demo/extra", "https://github.com/octo",
                            "https://gitlab.com/octo/demo", "HTTPS://github.com/octo/demo",
                            "https://github.com:443/octo/demo", "ssh://me@github.com/octo/demo"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(parse_github_remote_url(url).has_value());
    }
}

TEST(GithubRemoteRepository, PrefersTheUpstreamRemoteThenOriginThenAnyRemote) {
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string c = repo.commit_all("base");
    EXPECT_FALSE(github_remote_repository(repo.root())->has_value());
    repo.git({"remote", "add", "upstream", "https://github.com/up/stream.git"});
    EXPECT_EQ(github_remote_repository(repo.root())->value(), (GithubRemoteRepository{"up", "stream"}));
    repo.git({"remote", "add", "origin", "git@github.com:me/fork.git"});
    EXPECT_EQ(github_remote_repository(repo.root())->value(), (GithubRemoteRepository{"me", "fork"}));
    // Tracking a non-GitHub remote skips origin in step 2, but the list still finds it.
    repo.git({"remote", "add", "corp", "https://git.example.com/x/y.git"});
    repo.git({"update-ref", "refs/remotes/corp/main", c});
    repo.git({"branch", "-q", "--set-upstream-to=corp/main", "main"});
    auto found = github_remote_repository(repo.root());
    ASSERT_TRUE(found.has_value() && found->has_value());
}

TEST(GithubRemoteRepository, LookingTheRemoteUpAgainAndAgainKeepsNoMemory) {
    // Every read of the repository's state looks its remote up, which scans the configuration
    // with a regular expression that matches no entry: a failed match must give its memory back.
    TestRepo repo;
    repo.write("f", "1\n");
    repo.commit_all("base");
    repo.git({"remote", "add", "origin", "git@github.com:me/fork.git"});
    for (int i = 0; i < 10; ++i) repo.git({"config", "--local", "extra.key" + std::to_string(i), "value"});
    ASSERT_TRUE(github_remote_repository(repo.root()).has_value());
    const std::size_t before = ::mallinfo2().uordblks;
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(github_remote_repository(repo.root()).has_value());
    const std::size_t after = ::mallinfo2().uordblks;
    // Kept per failed match, it came to several megabytes here; a few kilobytes of libgit2's
    // own caches may stay.
    EXPECT_LT(after, before + 512 * 1024) << "kept " << (after - before) << " bytes";
}

TEST(HasUnpushedCommits, ComparesWithTheUpstreamOrAnyRemoteBranch) {
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string base = repo.commit_all("base");
    repo.git({"remote", "add", "origin", "/nowhere/origin"});
    repo.git({"update-ref", "refs/remotes/origin/main", base});
    repo.git({"checkout", "-q", "-b", "topic"});
    EXPECT_FALSE(*has_unpushed_commits(repo.root()));
    repo.write("f", "2\n");
    repo.commit_all("local");
    EXPECT_TRUE(*has_unpushed_commits(repo.root()));

    repo.git({"checkout", "-q", "main"});
    repo.git({"branch", "-q", "--set-upstream-to=origin/main", "main"});
    EXPECT_FALSE(*has_unpushed_commits(repo.root()));
    repo.git({"update-ref", "refs/remotes/origin/main", repo.rev("topic")});
    EXPECT_FALSE(*has_unpushed_commits(repo.root()));  // behind only
    repo.git({"checkout", "-q", "--detach"});
    EXPECT_FALSE(*has_unpushed_commits(repo.root()));
}

TEST(Pull, ReportsGitsErrorWithoutCredentials) {
    TestRepo repo;
    repo.write("f", "1\n");
    repo.commit_all("base");
    repo.git({"remote", "add", "origin", "https://alice:s3cret@127.0.0.1:9/x.git"});
    repo.git({"config", "branch.main.remote", "origin"});
    repo.git({"config", "branch.main.merge", "refs/heads/main"});
    auto r = pull(repo.root());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message().rfind("git pull failed: ", 0), 0u);
    EXPECT_EQ(r.error().message().find("s3cret"), std::string::npos) << r.error().message();
}

// `repo` tracks main of a bare remote by a file:// URL; `theirs` pushes there.
struct PullSetup {
    TempDir remote;
    TestRepo repo;
    TestRepo theirs;
    PullSetup() {
        EXPECT_EQ(run_git(remote.str(), {"init", "-q", "--bare", "-b", "main"})->exit_code, 0);
        repo.write("f", "1\n2\n3\n");
        repo.commit_all("base");
        repo.git({"remote", "add", "origin", "file://" + remote.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
        theirs.git({"pull", "-q", remote.str(), "main"});
    }
    void push_theirs(const std::string& file, const std::string& text) {
        theirs.write(file, text);
        theirs.commit_all("theirs");
        theirs.git({"push", "-q", remote.str(), "HEAD:main"});
    }
};

TEST(Pull, FastForwardsMergesOrRebasesAsConfiguredAndStopsOnConflicts) {
    {
        SCOPED_TRACE("fast-forward");
        PullSetup s;
        s.push_theirs("g", "theirs\n");
        ASSERT_TRUE(pull(s.repo.root()).has_value());
        EXPECT_EQ(s.repo.head(), s.theirs.head());
    }
    {
        SCOPED_TRACE("diverged, nothing configured: a merge");
        PullSetup s;
        s.push_theirs("g", "theirs\n");
        s.repo.write("h", "ours\n");
        const std::string ours = s.repo.commit_all("ours");
        ASSERT_TRUE(pull(s.repo.root()).has_value());
        EXPECT_EQ(s.repo.git({"rev-parse", "HEAD^1", "HEAD^2"}), ours + "\n" + s.theirs.head());
        EXPECT_TRUE(s.repo.exists("g"));
    }
    {
        SCOPED_TRACE("diverged, pull.rebase set: a rebase");
        PullSetup s;
        s.push_theirs("g", "theirs\n");
        s.repo.write("h", "ours\n");
        s.repo.commit_all("ours");
        s.repo.git({"config", "pull.rebase", "true"});
        ASSERT_TRUE(pull(s.repo.root()).has_value());
        EXPECT_EQ(s.repo.git({"rev-parse", "HEAD~1"}), s.theirs.head());
        EXPECT_EQ(s.repo.git({"rev-list", "--count", "--merges", "HEAD"}), "0");
    }
    {
        SCOPED_TRACE("conflict");
        PullSetup s;
        s.push_theirs("f", "1\ntheirs\n3\n");
        s.repo.write("f", "1\nours\n3\n");
        s.repo.commit_all("ours");
        auto r = pull(s.repo.root());
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().message().find("CONFLICT"), std::string::npos) << r.error().message();
        EXPECT_EQ(r.error().message().find("Receiving objects"), std::string::npos) << r.error().message();
        EXPECT_EQ(s.repo.git_raw({"rev-parse", "-q", "--verify", "MERGE_HEAD"}).exit_code, 0);
    }
}

// Refused over local changes, a pull names the files in the way, never git's own words.
TEST(Pull, ARefusalOverLocalChangesNamesTheFilesInTheWay) {
    struct Case {
        const char* name;
        std::function<void(const TestRepo&)> local;
        std::string refusal;
    };
    const Case cases[] = {
        {"merging over an edit and an untracked file",
         [](const TestRepo& r) {
             r.write("f", "mine\n");
             r.write("h", "mine\n");
         },
         "Pulling would overwrite your changes to f. Commit or stash them first. Pulling would "
         "overwrite the untracked file h. Move or remove it first."},
        {"rebasing over any edit",
         [](const TestRepo& r) {
             r.git({"config", "pull.rebase", "true"});
             r.write("f", "mine\n");
         },
         "Pulling needs your changes to f committed or stashed first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PullSetup s;
        s.push_theirs("f", "1\ntheirs\n3\n");
        s.push_theirs("h", "theirs\n");
        c.local(s.repo);
        const std::string head = s.repo.head();
        auto pulled = pull(s.repo.root());
        ASSERT_FALSE(pulled.has_value());
        EXPECT_EQ(pulled.error().message(), c.refusal);
        EXPECT_EQ(s.repo.head(), head);
        EXPECT_EQ(s.repo.read("f"), "mine\n");
    }
}

struct PrSetup {
    TempDir remote;
    TestRepo producer;
    TestRepo repo;
    std::string base, pr_head;
    PrSetup() {
        EXPECT_EQ(run_git(remote.str(), {"init", "-q", "--bare", "-b", "main"})->exit_code, 0);
        producer.write("f", "1\n");
        base = producer.commit_all("base");
        producer.git({"push", "-q", remote.str(), "main:feature"});
        repo.git({"remote", "add", "origin", remote.str()});
        repo.git({"fetch", "-q", "origin"});
        repo.git({"checkout", "-q", "-b", "feature", "origin/feature"});
        producer.write("f", "2\n");
        producer.write("config.local", "tracked by the pull request\n");
        pr_head = producer.commit_all("pr work");
        producer.git({"push", "-q", remote.str(), "main:refs/pull/1/head"});
        repo.git({"config", "--add", "remote.origin.fetch", "+refs/pull/*:refs/remotes/origin/pr/*"});
    }
};

TEST(SyncBranchToPrHead, FastForwardsSafelyAndRefusesWhatItMustNot) {
    PrSetup s;
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), " ", s.pr_head).error().message(), "branch name is empty");
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "feature", " ").error().message(), "target head sha is empty");
    s.repo.write("untracked.txt", "x\n");
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "feature", s.pr_head).error().message(), "local changes detected");
    s.repo.remove("untracked.txt");
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "other", s.pr_head).error().message(),
              "current branch feature does not match expected branch other");
    EXPECT_TRUE(sync_branch_to_pr_head(s.repo.root(), "feature", s.base).has_value());  // already there
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "feature", "xyz").error().message(),
              "parse target pull request head sha");
    const std::string unknown(40, 'a');
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "feature", unknown).error().message(),
              "find target commit " + unknown + " after fetch");

    // An ignored local file the pull request would overwrite: refused before anything moves.
    s.repo.write(".git/info/exclude", "config.local\n");
    s.repo.write("config.local", "my secret settings\n");
    auto refused = sync_branch_to_pr_head(s.repo.root(), "feature", s.pr_head);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Updating feature to the pull request's head would overwrite the "
                                         "untracked file config.local. Move or remove it first.");
    EXPECT_EQ(s.repo.head(), s.base);
    EXPECT_EQ(s.repo.read("config.local"), "my secret settings\n");

    s.repo.remove("config.local");
    ASSERT_TRUE(sync_branch_to_pr_head(s.repo.root(), " feature ", " " + s.pr_head + " ").has_value());
    EXPECT_EQ(s.repo.head(), s.pr_head);
    EXPECT_EQ(s.repo.read("f"), "2\n");
    EXPECT_EQ(s.repo.git({"reflog", "-1", "--format=%gs", "feature"}), "nubex: sync to PR head");
}

TEST(SyncBranchToPrHead, RefusesANonFastForward) {
    PrSetup s;
    s.repo.write("mine", "local commit\n");
    s.repo.commit_all("local only");
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "feature", s.pr_head).error().message(),
              "target pull request head is not a fast-forward from the current branch");
    s.repo.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(sync_branch_to_pr_head(s.repo.root(), "feature", s.pr_head).error().message(), "current HEAD is detached");
}

} // namespace
} // namespace nubex::git
