// Switching a local clone to a pull request's branch: real clones of bare repositories in
// temporary folders. The fork is reached through a GitHub address that git rewrites to a
// local bare repository, as a user's "insteadOf" setting would.

#include "git/pull_request_branch.h"

#include "fixture.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;

struct ForkSetup {
    TempDir upstream_dir, fork_dir;
    TestRepo producer, clone;
    std::string base, pr_head;

    ForkSetup() {
        for (const auto* dir : {&upstream_dir, &fork_dir})
            EXPECT_EQ(run_git(dir->str(), {"init", "-q", "--bare", "-b", "main"})->exit_code, 0);
        producer.write("f", "1\n");
        base = producer.commit_all("base");
        producer.git({"push", "-q", upstream_dir.str(), "main"});
        producer.git({"checkout", "-q", "-b", "feature"});
        producer.write("f", "2\n");
        pr_head = producer.commit_all("pull request work");
        producer.git({"push", "-q", fork_dir.str(), "main", "feature"});

        clone.git({"remote", "add", "origin", upstream_dir.str()});
        clone.git({"remote", "add", "fork", "https://github.com/Octo/Widget.git"});
        clone.git({"config", "url." + fork_dir.str() + ".insteadOf",
                   "https://github.com/Octo/Widget.git"});
        clone.git({"fetch", "-q", "origin"});
        clone.git({"checkout", "-q", "-b", "main", "origin/main"});
    }

    Status switch_to(const std::string& branch) {
        return switch_to_pull_request_branch(clone.root(),
                                             {branch, GithubRemoteRepository{"octo", "widget"}});
    }
    std::string current() const { return clone.git({"symbolic-ref", "--short", "HEAD"}); }
};

TEST(SwitchToPullRequestBranch, FetchesTheBranchFromItsRepositoryIntoANewTrackingBranch) {
    ForkSetup s;
    // Upstream moves on meanwhile: only the fork is fetched, and only the branch.
    s.producer.git({"checkout", "-q", "main"});
    s.producer.write("g", "later\n");
    s.producer.commit_all("later on main");
    s.producer.git({"push", "-q", s.upstream_dir.str(), "main"});

    ASSERT_TRUE(s.switch_to(" feature ").has_value());
    EXPECT_EQ(s.current(), "feature");
    EXPECT_EQ(s.clone.head(), s.pr_head);
    EXPECT_EQ(s.clone.read("f"), "2\n");
    EXPECT_EQ(s.clone.git({"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "fork/feature");
    EXPECT_EQ(s.clone.rev("refs/remotes/origin/main"), s.base);
    EXPECT_NE(s.clone.git_raw({"rev-parse", "--verify", "-q", "refs/remotes/fork/main"}).exit_code,
              0);
}

TEST(SwitchToPullRequestBranch, NeverMovesABranchTheUserHasAndNeverTouchesChanges) {
    ForkSetup s;
    // A local branch of that name with work of the user's own, not on the server.
    s.clone.git({"checkout", "-q", "-b", "feature"});
    s.clone.write("mine", "my work\n");
    const std::string mine = s.clone.commit_all("mine only");
    s.clone.git({"checkout", "-q", "main"});

    // Uncommitted work of any kind: refused, nothing moves or is fetched.
    struct Case {
        const char* what;
        std::string file;
        std::string content;
    };
    const Case cases[] = {{"a modified file", "f", "edited\n"},
                          {"an untracked file", "new", "x\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool tracked = s.clone.exists(c.file);
        s.clone.write(c.file, c.content);
        const auto refused = s.switch_to("feature");
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), "local changes detected");
        EXPECT_EQ(s.current(), "main");
        EXPECT_EQ(s.clone.read(c.file), c.content);
        if (tracked)
            s.clone.git({"checkout", "-q", "--", c.file});
        else
            s.clone.remove(c.file);
    }
    EXPECT_NE(
        s.clone.git_raw({"rev-parse", "--verify", "-q", "refs/remotes/fork/feature"}).exit_code, 0);

    // Clean: the user's branch is checked out as it is, not reset to the pull request.
    ASSERT_TRUE(s.switch_to("feature").has_value());
    EXPECT_EQ(s.current(), "feature");
    EXPECT_EQ(s.clone.head(), mine);
    EXPECT_EQ(s.clone.read("mine"), "my work\n");
}

TEST(SwitchToPullRequestBranch, FailuresSayWhatGitSaidAndBadNamesNeverReachGit) {
    ForkSetup s;
    const auto missing = s.switch_to("gone-after-merge");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("fetch remote fork: "), std::string::npos);
    EXPECT_NE(missing.error().message().find("couldn't find remote ref"), std::string::npos)
        << missing.error().message();
    EXPECT_EQ(s.current(), "main");

    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {{"  ", "branch name is empty"},
                          {"x:refs/heads/main", "'x:refs/heads/main' is not a valid branch name"},
                          {"../main", "'../main' is not a valid branch name"},
                          {"a..b", "'a..b' is not a valid branch name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = s.switch_to(c.name);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), c.message);
    }
    EXPECT_EQ(s.clone.rev("main"), s.base);

    // Without a remote for the branch's repository every remote is searched.
    s.producer.git({"push", "-q", s.upstream_dir.str(), "feature:upstream-only"});
    ASSERT_TRUE(
        switch_to_pull_request_branch(s.clone.root(), {"upstream-only", std::nullopt}).has_value());
    EXPECT_EQ(s.current(), "upstream-only");
    EXPECT_EQ(s.clone.head(), s.pr_head);
}

} // namespace
} // namespace nubex::git
