/*
 * Tests the branch operations on real repositories in temporary directories: the state of HEAD,
 * listing, finding, switching, deleting, and detached checkouts. Each test builds its history with
 * git commands, calls the function under test, then asks git again to confirm what changed and
 * what stayed. Much of the attention is on refusals, where the message must be exact and HEAD, the
 * branches and edited files must remain as they were. Tests that push or delete on a remote use a
 * bare repository on disk, so no network is needed.
 */
#include "fixture.h"
#include "git/branches.h"
#include "git/repository.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;

// Git takes both dates from its environment. They are set for the whole test process and not for
// one repository, so they hold for later commits until clear_dates runs.
void set_commit_date(const TestRepo& repo, const std::string& when) {
    ::setenv("GIT_COMMITTER_DATE", when.c_str(), 1);
    ::setenv("GIT_AUTHOR_DATE", when.c_str(), 1);
    (void)repo;
}
// Has to follow the dated commits, otherwise later tests in this process would commit with the
// last date set.
void clear_dates() {
    ::unsetenv("GIT_COMMITTER_DATE");
    ::unsetenv("GIT_AUTHOR_DATE");
}

// A repository with one commit ("base", the file f) whose remote "origin" is a bare repository
// on main.
class BareOrigin : public ::testing::Test {
  protected:
    // The base commit is not pushed and nothing is fetched: origin stays empty, without tracking
    // refs, until a test pushes to it.
    void SetUp() override {
        ASSERT_EQ(run_git(remote_dir_.str(), {"init", "-q", "--bare", "-b", "main"})->exit_code, 0);
        repo_.write("f", "1\n");
        base_ = repo_.commit_all("base");
        repo_.git({"remote", "add", "origin", remote_dir_.str()});
    }

    TempDir remote_dir_;
    TestRepo repo_;
    std::string base_;
};
using DeleteBranch = BareOrigin;
using BranchTip = BareOrigin;

TEST(HeadStatus, BranchUpstreamCountsAndDetachedOrUnbornHeads) {
    TestRepo repo;
    // No commit yet: HEAD still names its branch, as `git branch --show-current` does.
    EXPECT_EQ(*head_branch_status(repo.root()), (HeadBranchStatus{repo.git({"branch", "--show-current"}), 0, 0, false}));
    // An unborn HEAD is not an error: the call succeeds and holds an empty optional.
    EXPECT_FALSE(head_commit_sha(repo.root())->has_value());
    repo.write("f", "1\n");
    const std::string base = repo.commit_all("base");
    EXPECT_EQ(*head_branch_status(repo.root()), (HeadBranchStatus{"main", 0, 0, false}));
    EXPECT_EQ(head_commit_sha(repo.root())->value(), base);

    // The address is never contacted. The tracking ref and the upstream settings are written by
    // hand, which is enough for counting against an upstream.
    repo.git({"remote", "add", "origin", "/nowhere/origin"});
    repo.git({"update-ref", "refs/remotes/origin/main", base});
    repo.git({"config", "branch.main.remote", "origin"});
    repo.git({"config", "branch.main.merge", "refs/heads/main"});
    repo.write("f", "2\n");
    repo.commit_all("ahead");
    // The fields are branch name, commits ahead, commits behind, and whether there is an upstream.
    // The tracking ref stayed at base while main gained one commit, hence 1 and 0.
    EXPECT_EQ(*head_branch_status(repo.root()), (HeadBranchStatus{"main", 1, 0, true}));
    // The configuration still names an upstream, but its tracking ref is gone, so the status must
    // report no upstream and zero counts.
    repo.git({"update-ref", "-d", "refs/remotes/origin/main"});
    EXPECT_EQ(*head_branch_status(repo.root()), (HeadBranchStatus{"main", 0, 0, false}));
    repo.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(*head_branch_status(repo.root()), (HeadBranchStatus{"HEAD", 0, 0, false}));
    EXPECT_FALSE(*is_merge_in_progress(repo.root()));
    EXPECT_FALSE(*is_rebase_in_progress(repo.root()));
}

// A shallow clone's history ends where the clone cut it: the counts are git's, not a failure.
TEST(HeadStatus, AShallowCloneCountsAheadAndBehindAsGitDoes) {
    TestRepo origin;
    for (const char* name : {"one", "two", "three"}) {
        origin.write("f", std::string(name) + "\n");
        origin.commit_all(name);
    }
    TestRepo repo;
    repo.git({"remote", "add", "origin", "file://" + origin.root()});
    // Only the commit "three" arrives, with its parents cut off.
    repo.git({"fetch", "-q", "--depth", "1", "origin", "main"});
    repo.git({"reset", "-q", "--hard", "origin/main"});
    repo.git({"branch", "-q", "-u", "origin/main"});
    for (const char* name : {"local one", "local two"}) {
        repo.write("g", std::string(name) + "\n");
        repo.commit_all(name);
    }
    // The remote moves on too; one more shallow fetch brings its tip alone.
    origin.write("f", "four\n");
    origin.commit_all("four");
    // The commit "four" arrives without its parent, so this repository does not know that it
    // descends from "three", on which the local commits are built.
    repo.git({"fetch", "-q", "--depth", "1", "origin", "main"});
    auto status = head_branch_status(repo.root());
    ASSERT_TRUE(status) << status.error().message();
    // git prints the left count, a tab and the right count, which are ahead and behind. Comparing
    // with this output keeps the test tied to git's own rules for cut histories.
    const std::string counts = repo.git({"rev-list", "--left-right", "--count", "HEAD...@{upstream}"});
    EXPECT_EQ(std::to_string(status->ahead) + "\t" + std::to_string(status->behind), counts);
    EXPECT_TRUE(status->has_upstream);
}

TEST(HeadCommitLabel, PrefersTheSmallestTagElseTheShortId) {
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string head = repo.commit_all("base");
    EXPECT_EQ(*head_commit_label(repo.root()), head.substr(0, 7));
    repo.git({"tag", "release-2"});
    repo.git({"tag", "-a", "-m", "annotated", "release-10"});
    // Tags are compared as text, so release-10 comes before release-2 because 1 sorts before 2. An
    // annotated tag counts for the commit it points to, like a plain one.
    EXPECT_EQ(*head_commit_label(repo.root()), "release-10");
}

TEST(Branches, ListedLocalFirstNewestFirstWithoutRemoteHead) {
    TestRepo repo;
    repo.write("f", "1\n");
    // The two commits get dates a year apart, so that sorting by recency does not depend on how
    // fast the test runs.
    set_commit_date(repo, "2020-01-01T00:00:00Z");
    const std::string old_c = repo.commit_all("old");
    set_commit_date(repo, "2021-01-01T00:00:00Z");
    repo.write("f", "2\n");
    const std::string new_c = repo.commit_all("new");
    clear_dates();
    repo.git({"branch", "older", old_c});
    // A name that merely starts with HEAD must stay in the list; only the remote's symbolic HEAD
    // is left out.
    repo.git({"branch", "HEAD-like", new_c});
    repo.git({"update-ref", "refs/remotes/origin/newest", new_c});
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/newest"});
    auto list = list_branches_by_recency(repo.root());
    ASSERT_TRUE(list.has_value());
    // HEAD-like and main point to the same commit, so the name decides between them. The remote
    // branch has that date too, yet comes after the older local one because local branches go
    // first.
    std::vector<BranchInfo> expected = {{"HEAD-like", false}, {"main", false}, {"older", false}, {"origin/newest", true}};
    EXPECT_EQ(*list, expected);

    ASSERT_TRUE(create_branch_at_head(repo.root(), "fresh").has_value());
    EXPECT_EQ(repo.rev("fresh"), new_c);
    // The name is taken by now, so creating it again must fail.
    EXPECT_FALSE(create_branch_at_head(repo.root(), "fresh").has_value());
    ASSERT_TRUE(create_branch_from(repo.root(), "from-old", {"older", false}).has_value());
    EXPECT_EQ(repo.rev("from-old"), old_c);
    // The missing start point is what the error names, not the new branch x.
    EXPECT_EQ(create_branch_from(repo.root(), "x", {"origin/nope", true}).error().message(), "resolve branch origin/nope");
}

TEST(CheckoutBranch, RemoteBranchMakesOrReusesALocalOneAndSafeCheckoutKeepsEdits) {
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string old_c = repo.commit_all("old");
    // The local feature stays on the old commit, while origin/feature will be set to the new one.
    repo.git({"branch", "feature"});
    repo.write("f", "2\n");
    const std::string new_c = repo.commit_all("new");
    repo.git({"remote", "add", "origin", "/nowhere/origin"});
    repo.git({"update-ref", "refs/remotes/origin/feature", new_c});
    repo.git({"update-ref", "refs/remotes/origin/solo", new_c});

    // The local feature is elsewhere: origin/feature's commit is checked out detached, and
    // feature keeps its commit and its (missing) upstream.
    ASSERT_TRUE(checkout_branch(repo.root(), {"origin/feature", true}).has_value());
    // With -q, symbolic-ref exits with an error code when HEAD is detached, which is what is
    // expected here.
    EXPECT_NE(repo.git_raw({"symbolic-ref", "-q", "HEAD"}).exit_code, 0);
    EXPECT_EQ(repo.head(), new_c);
    EXPECT_EQ(repo.rev("feature"), old_c);
    EXPECT_NE(repo.git_raw({"rev-parse", "--abbrev-ref", "feature@{upstream}"}).exit_code, 0);

    // There is no local solo, so one is created at the remote's commit with origin/solo as its
    // upstream, and HEAD is on it.
    ASSERT_TRUE(checkout_branch(repo.root(), {"origin/solo", true}).has_value());
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/solo");
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "solo@{upstream}"}), "origin/solo");

    // solo has "2" in f and feature has "1", so the switch would have to write to f and would lose
    // this edit.
    repo.write("f", "local edit\n");
    auto refused = checkout_branch(repo.root(), {"feature", false});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "Switching to feature would overwrite your changes to f. Commit or stash them first.");
    // The refusal is a complete message for the user, with no lower-level error attached as its
    // cause.
    EXPECT_EQ(refused.error().cause(), nullptr);
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/solo");
    EXPECT_EQ(repo.read("f"), "local edit\n");
    EXPECT_EQ(checkout_branch(repo.root(), {"nope", false}).error().message(), "resolve local branch nope");
}

TEST(CheckoutBranch, ASwitchThatWouldOverwriteChangesNamesTheFilesInTheWay) {
    struct Case {
        int files;
        std::string named;
    };
    // Up to five files are named in full; beyond that the first five are named and the rest
    // counted, so 7 files give five names and "2 more files".
    const Case cases[] = {
        {2, "f1 and f2"},
        {5, "f1, f2, f3, f4 and f5"},
        {7, "f1, f2, f3, f4, f5 and 2 more files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        TestRepo repo;
        for (int i = 1; i <= c.files; ++i) repo.write("f" + std::to_string(i), "base\n");
        repo.commit_all("base");
        repo.git({"branch", "topic"});
        // Each file ends up with three contents: "base" on topic, "main" at HEAD and "unsaved" on
        // disk. Every one of them therefore stands in the way of the switch.
        for (int i = 1; i <= c.files; ++i) repo.write("f" + std::to_string(i), "main\n");
        repo.commit_all("main");
        for (int i = 1; i <= c.files; ++i) repo.write("f" + std::to_string(i), "unsaved\n");
        auto refused = checkout_branch(repo.root(), {"topic", false});
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), "Switching to topic would overwrite your changes to " +
                                                 c.named + ". Commit or stash them first.");
        EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/main");
        // The refused switch must leave both HEAD and the unsaved content alone.
        EXPECT_EQ(repo.read("f1"), "unsaved\n");
    }
}

TEST(FindBranch, PrefersTheUpstreamRemoteThenOriginThenAnyRemote) {
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string c = repo.commit_all("base");
    repo.git({"remote", "add", "upstream", "/nowhere/u"});
    repo.git({"remote", "add", "origin", "/nowhere/o"});
    repo.git({"update-ref", "refs/remotes/origin/x", c});
    repo.git({"update-ref", "refs/remotes/upstream/x", c});
    repo.git({"update-ref", "refs/remotes/upstream/main", c});
    // No remote called fork is configured, only this tracking ref exists, and the branch must
    // still be found.
    repo.git({"update-ref", "refs/remotes/fork/only-here", c});
    auto opened = open_repository(repo.root());
    // main has no upstream yet, so origin is preferred although upstream has the branch as well.
    EXPECT_EQ(find_remote_branch(opened->get(), "x")->value(), "origin/x");
    // Now the current branch follows the remote called upstream, and that remote wins over origin
    // for the same name.
    repo.git({"branch", "-q", "--set-upstream-to=upstream/main", "main"});
    EXPECT_EQ(find_remote_branch(opened->get(), "x")->value(), "upstream/x");
    EXPECT_EQ(find_remote_branch(opened->get(), "only-here")->value(), "fork/only-here");
    EXPECT_FALSE(find_remote_branch(opened->get(), "missing")->has_value());

    EXPECT_EQ(find_branch(repo.root(), "  ").error().message(), "branch name is empty");
    // Spaces around the name are ignored, whereas a name made of spaces alone is refused as empty.
    EXPECT_EQ(*find_branch(repo.root(), " x "), (BranchInfo{"upstream/x", true}));
    // A branch main exists locally too, but find_branch puts a remote match first and falls back
    // to a local branch only when no remote has the name.
    EXPECT_EQ(*find_branch(repo.root(), "main"), (BranchInfo{"upstream/main", true}));
    repo.git({"branch", "local-only"});
    EXPECT_EQ(*find_branch(repo.root(), "local-only"), (BranchInfo{"local-only", false}));
}

TEST(SwitchBranch, LocalFirstThenFetchedRemoteBranches) {
    TempDir remote_dir;
    ASSERT_EQ(run_git(remote_dir.str(), {"init", "-q", "--bare", "-b", "main"})->exit_code, 0);
    TestRepo producer;
    producer.write("f", "1\n");
    producer.commit_all("base");
    // Pushes the same commit under two names, so the remote has a branch with no local counterpart
    // in the second repository.
    producer.git({"push", "-q", remote_dir.str(), "main:main", "main:remote-feature"});

    TestRepo repo;
    repo.git({"remote", "add", "origin", remote_dir.str()});
    repo.git({"fetch", "-q", "origin"});
    repo.git({"checkout", "-q", "-b", "main", "origin/main"});
    repo.git({"branch", "local"});
    ASSERT_TRUE(switch_branch(repo.root(), "  local ").has_value());
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "local");
    // No local branch has this name, so the fetched origin/remote-feature is used and a local
    // branch of that name ends up checked out.
    ASSERT_TRUE(switch_branch(repo.root(), "remote-feature").has_value());
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "remote-feature");
    EXPECT_EQ(switch_branch(repo.root(), "ghost").error().message(),
              "branch 'ghost' was not found locally or on any remote");
}

TEST_F(DeleteBranch, RefusesTheCurrentBranchAndDeletesLocalAndRemoteBranches) {
    // main:gone creates the branch gone on the remote; the fetch below makes sure of its tracking
    // ref here.
    repo_.git({"push", "-q", "origin", "main", "main:gone"});
    repo_.git({"fetch", "-q", "origin"});
    repo_.git({"checkout", "-q", "-b", "unmerged"});
    repo_.write("g", "1\n");
    repo_.commit_all("unmerged work");
    repo_.git({"checkout", "-q", "main"});

    EXPECT_EQ(delete_branch(repo_.root(), {"main", false}).error().message(),
              "cannot delete the current branch");
    // The branch holds a commit that no other branch has, and is deleted all the same: this
    // function makes no check for merged work.
    EXPECT_TRUE(delete_branch(repo_.root(), {"unmerged", false}).has_value());
    EXPECT_NE(repo_.git_raw({"rev-parse", "--verify", "-q", "unmerged"}).exit_code, 0);
    EXPECT_EQ(delete_branch(repo_.root(), {"nope", false}).error().message(),
              "find local branch nope");
    // A remote branch must be written as remote/name; "origin" alone has no branch part.
    EXPECT_EQ(delete_branch(repo_.root(), {"origin", true}).error().message(),
              "invalid remote branch origin");
    ASSERT_TRUE(delete_branch(repo_.root(), {"origin/gone", true}).has_value());
    // Both sides must be gone: the branch in the remote repository, and the tracking ref here,
    // which would otherwise keep showing it.
    EXPECT_NE(run_git(remote_dir_.str(), {"rev-parse", "--verify", "-q", "gone"})->exit_code, 0);
    EXPECT_NE(repo_.git_raw({"rev-parse", "--verify", "-q", "refs/remotes/origin/gone"}).exit_code,
              0);
}

TEST_F(BranchTip, NamesTheTipAndWhetherAnotherBranchOrADetachedHeadStillHoldsIt) {
    repo_.git({"branch", "merged"});
    repo_.git({"checkout", "-q", "-b", "pushed"});
    repo_.write("p", "1\n");
    repo_.commit_all("pushed work");
    // The push also leaves origin/pushed here, so the local branch and the tracking branch hold
    // the commit for each other.
    repo_.git({"push", "-q", "origin", "pushed"});
    repo_.git({"checkout", "-q", "-b", "unmerged", "main"});
    repo_.write("g", "1\n");
    // The leading spaces and the body are there to show that summary is the trimmed first line
    // only.
    const std::string unmerged = repo_.commit_all("  Unmerged work\n\nbody");
    // Held by nothing but a detached HEAD.
    repo_.git({"checkout", "-q", "-b", "on-head", "main"});
    repo_.write("d", "1\n");
    repo_.commit_all("only on HEAD");
    // HEAD stays on the same commit but no longer through the branch, so deleting on-head would
    // still leave the commit within reach.
    repo_.git({"checkout", "-q", "--detach"});

    struct Case {
        BranchInfo branch;
        bool held;
    };
    // Held means that the tip would still be reachable without the branch itself. Only unmerged is
    // false: its commit is on no other branch and not under HEAD.
    const Case cases[] = {{{"merged", false}, true},       {{"pushed", false}, true},
                          {{"origin/pushed", true}, true}, {{"unmerged", false}, false},
                          {{"on-head", false}, true},      {{"main", false}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch.name);
        auto tip = branch_tip(repo_.root(), c.branch);
        ASSERT_TRUE(tip.has_value()) << tip.error().chain();
        // The full ref name is used so that a local and a remote branch of similar name cannot be
        // confused.
        EXPECT_EQ(tip->id, repo_.rev(c.branch.full_ref()));
        EXPECT_EQ(tip->short_id, tip->id.substr(0, 7));
        EXPECT_EQ(tip->held_elsewhere, c.held);
    }
    EXPECT_EQ(branch_tip(repo_.root(), {"unmerged", false})->summary, "Unmerged work");
    EXPECT_EQ(branch_tip(repo_.root(), {"unmerged", false})->id, unmerged);
    EXPECT_EQ(branch_tip(repo_.root(), {"ghost", false}).error().message(), "resolve branch ghost");
}

TEST_F(DeleteBranch, WithTheTipTheUserSawLeavesABranchThatMovedSinceAlone) {
    // The base commit is what feature and local point to when the user is asked about deleting
    // them.
    const std::string& seen = base_;
    repo_.git({"push", "-q", "origin", "main", "main:feature"});
    repo_.git({"fetch", "-q", "origin"});
    repo_.git({"branch", "local"});

    // A colleague pushes to feature after our fetch: our origin/feature still shows `seen`.
    TestRepo colleague;
    colleague.git({"remote", "add", "origin", remote_dir_.str()});
    colleague.git({"fetch", "-q", "origin"});
    colleague.git({"checkout", "-q", "-b", "feature", "origin/feature"});
    colleague.write("theirs", "1\n");
    const std::string theirs = colleague.commit_all("colleague's work");
    colleague.git({"push", "-q", "origin", "feature"});

    // The last argument is the tip the user saw. Our tracking ref still equals it, so a check
    // against local data alone would let the delete through; the remote's own state has to be
    // compared.
    auto refused = delete_branch(repo_.root(), {"origin/feature", true}, {}, seen);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "origin/feature has commits on origin that were not fetched yet; it was not deleted. Fetch to see them.");
    // The output of rev-parse ends with a newline, so only the 40 digits of the commit id are
    // compared.
    EXPECT_EQ(run_git(remote_dir_.str(), {"rev-parse", "feature"})->stdout_bytes.substr(0, 40),
              theirs);

    // A local branch that moved after the question stays as well.
    repo_.write("g", "1\n");
    repo_.commit_all("more");
    // Moves local from base to the new commit, after which the tip that was seen is out of date.
    repo_.git({"branch", "-f", "local", "HEAD"});
    EXPECT_EQ(delete_branch(repo_.root(), {"local", false}, {}, seen).error().message(),
              "branch local moved since it was checked; it was not deleted");
    EXPECT_EQ(repo_.rev("local"), repo_.head());

    // The tips it was asked about go.
    ASSERT_TRUE(delete_branch(repo_.root(), {"local", false}, {}, repo_.head()).has_value());
    // Brings origin/feature up to the colleague's commit, so the tip given below matches on both
    // sides.
    repo_.git({"fetch", "-q", "origin"});
    ASSERT_TRUE(delete_branch(repo_.root(), {"origin/feature", true}, {}, theirs).has_value());
    EXPECT_NE(run_git(remote_dir_.str(), {"rev-parse", "--verify", "-q", "feature"})->exit_code, 0);
}

TEST(CheckoutDetached, ChecksOutFilesBeforeMovingHeadAndRefusesBranches) {
    TestRepo repo;
    repo.write("f", "1\n");
    const std::string first = repo.commit_all("first");
    repo.git({"tag", "v1"});
    repo.write("f", "2\n");
    const std::string second = repo.commit_all("second");

    EXPECT_EQ(checkout_detached(repo.root(), " ").error().message(), "detached target cannot be empty");
    // Branch names and HEAD do resolve to commits, but only a hash or a tag is accepted as a
    // detached target.
    EXPECT_EQ(checkout_detached(repo.root(), "main").error().message(), "detached target must be a commit hash or tag");
    EXPECT_EQ(checkout_detached(repo.root(), "HEAD").error().message(), "detached target must be a commit hash or tag");
    EXPECT_EQ(checkout_detached(repo.root(), "no-such-rev").error().message(), "resolve detached target no-such-rev");

    // A local edit that the checkout would overwrite: nothing moves, nothing is lost, and the
    // refusal names the file in the way as a refused branch switch does.
    repo.write("f", "local edit\n");
    // The spaces are trimmed, and the message below names the target as v1. The tag has "1" in f,
    // so the checkout would overwrite the edit.
    auto refused = checkout_detached(repo.root(), " v1 ");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "Switching to v1 would overwrite your changes to f. Commit or stash them first.");
    EXPECT_EQ(refused.error().cause(), nullptr);
    // If HEAD were moved before the files were checked out, a refusal would leave it on the wrong
    // commit; it must still be on main at the second commit.
    EXPECT_EQ(repo.head(), second);
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/main");
    EXPECT_EQ(repo.read("f"), "local edit\n");

    // Restores the content of the second commit, so nothing stands in the way any more and the
    // same target succeeds.
    repo.write("f", "2\n");
    ASSERT_TRUE(checkout_detached(repo.root(), "v1").has_value());
    EXPECT_EQ(repo.head(), first);
    EXPECT_EQ(repo.read("f"), "1\n");
    EXPECT_NE(repo.git_raw({"symbolic-ref", "-q", "HEAD"}).exit_code, 0);
    // A shortened hash of nine digits is enough, and moving from one detached commit to another
    // updates the files as well.
    ASSERT_TRUE(checkout_detached(repo.root(), second.substr(0, 9)).has_value());
    EXPECT_EQ(repo.head(), second);
    EXPECT_EQ(repo.read("f"), "2\n");
}

} // namespace
} // namespace nubex::git
