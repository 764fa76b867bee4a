/*
 * Runs merges, rebases and cherry-picks on real repositories and checks the outcome through git's
 * own output, the refs and the file contents. Most tests start from the same two-branch history
 * and then add a commit or a local edit that decides whether the operation fast-forwards, succeeds
 * with new commits or stops on a conflict in f.txt. A stopped operation leaves its state inside
 * .git, so the tests go on from there: they resolve and continue, skip or abort, then check that
 * the state is gone and unrelated edits are still there.
 */
#include "fixture.h"
#include "git/branches.h"
#include "git/commit.h"
#include "git/merge.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;

// main: base; feature: base + a change of f.txt.
struct Diverged {
    TestRepo repo;
    // Commit id of the fork point, which is also main's tip until a test commits on main.
    std::string base;
    std::string feature;
    // Leaves main checked out with f.txt back at "base\n". A test then picks the shape of the
    // history: with no commit on main a merge can fast-forward, a commit of another file needs a
    // real merge, and a commit that changes f.txt makes the two sides conflict.
    explicit Diverged(const std::string& feature_text = "feature\n") {
        repo.write("f.txt", "base\n");
        // Neither branch changes other.txt after this commit, so tests can edit it as a file no
        // merge has to touch.
        repo.write("other.txt", "other\n");
        base = repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "feature"});
        repo.write("f.txt", feature_text);
        feature = repo.commit_all("feature change");
        repo.git({"checkout", "-q", "main"});
    }
};

TEST(MergeBranch, UpToDateAndFastForwardKeepUnrelatedEditsAndRefuseTouchedOnes) {
    Diverged d;
    // Merging the checked-out branch into itself brings no new commits, which counts as success
    // and not as an error.
    EXPECT_EQ(merge_branch(d.repo.root(), {"main", false}).value(), MergeOutcome::UpToDate);
    EXPECT_EQ(d.repo.head(), d.base);

    // An edit the fast-forward would overwrite: refused, nothing changes.
    d.repo.write("f.txt", "my edit\n");
    auto refused = merge_branch(d.repo.root(), {"feature", false});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "Merging feature would overwrite your changes to f.txt. Commit or stash them first.");
    EXPECT_EQ(d.repo.head(), d.base);
    EXPECT_EQ(d.repo.read("f.txt"), "my edit\n");

    // An unrelated edit survives the fast-forward.
    d.repo.write("f.txt", "base\n");
    // f.txt is back at its committed content by now, so this is the only local change the
    // fast-forward meets.
    d.repo.write("other.txt", "unrelated edit\n");
    EXPECT_EQ(merge_branch(d.repo.root(), {"feature", false}).value(), MergeOutcome::FastForward);
    EXPECT_EQ(d.repo.head(), d.feature);
    EXPECT_EQ(d.repo.read("f.txt"), "feature\n");
    EXPECT_EQ(d.repo.read("other.txt"), "unrelated edit\n");
    // Reads the log of main rather than of HEAD, to show that the branch itself was moved and the
    // move recorded.
    EXPECT_EQ(d.repo.git({"reflog", "-1", "--format=%gs", "main"}), "Fast-Forward");
}

TEST(MergeBranch, ARealMergeMakesATwoParentCommit) {
    Diverged d;
    // A new file on main makes the histories diverge without overlapping, so the merge can neither
    // fast-forward nor conflict.
    d.repo.write("main-only.txt", "m\n");
    const std::string main_tip = d.repo.commit_all("main work");
    EXPECT_EQ(merge_branch(d.repo.root(), {"feature", false}).value(), MergeOutcome::Merged);
    // The order of the parents matters: main's old tip comes first, so following first parents
    // from the merge stays on main.
    EXPECT_EQ(d.repo.git({"log", "-1", "--format=%s|%P"}), "Merge branch 'feature'|" + main_tip + " " + d.feature);
    EXPECT_EQ(d.repo.git({"status", "--porcelain"}), "");
    // A leftover MERGE_HEAD would make git treat the next commit as the end of this merge.
    EXPECT_FALSE(d.repo.exists(".git/MERGE_HEAD"));
    EXPECT_EQ(merge_branch(d.repo.root(), {"nope", false}).error().message(), "resolve branch nope");
}

TEST(MergeBranch, ConflictsStopAndAbortKeepsUnrelatedLocalChanges) {
    Diverged d;
    d.repo.write("f.txt", "main side\n");
    const std::string main_tip = d.repo.commit_all("main change");
    EXPECT_TRUE(abort_merge(d.repo.root()).has_value());  // no merge: nothing to do

    // Edited after the commit on main, so the change exists in the work tree only and an abort
    // that reset every file would lose it.
    d.repo.write("other.txt", "unrelated local edit\n");
    auto r = merge_branch(d.repo.root(), {"feature", false});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "merge has conflicts");
    EXPECT_TRUE(*is_merge_in_progress(d.repo.root()));

    ASSERT_TRUE(abort_merge(d.repo.root()).has_value());
    EXPECT_FALSE(*is_merge_in_progress(d.repo.root()));
    EXPECT_EQ(d.repo.head(), main_tip);
    EXPECT_EQ(d.repo.read("f.txt"), "main side\n");
    EXPECT_EQ(d.repo.read("other.txt"), "unrelated local edit\n");
}

TEST(MergeBranch, AConflictNamesTheBranchBeingMergedAsGitDoes) {
    // Both names lead to the same commit, so only the name and the local or remote flag differ
    // between the two runs.
    for (const BranchInfo& branch : {BranchInfo{"feature", false}, BranchInfo{"origin/feature", true}}) {
        SCOPED_TRACE(branch.name);
        Diverged d;
        // Creates the remote-tracking ref directly, without needing a remote or a fetch.
        d.repo.git({"update-ref", "refs/remotes/origin/feature", "feature"});
        d.repo.write("f.txt", "main side\n");
        d.repo.commit_all("main change");
        ASSERT_EQ(merge_branch(d.repo.root(), branch).error().message(), "merge has conflicts");
        // Both sides replaced the file's only line, so the whole file is one conflict block and
        // can be compared exactly.
        EXPECT_EQ(d.repo.read("f.txt"), "<<<<<<< HEAD\nmain side\n=======\nfeature\n>>>>>>> " + branch.name + "\n");
        // The fragment fits both of git's wordings, "Merge branch 'feature'" and "Merge
        // remote-tracking branch 'origin/feature'".
        EXPECT_NE(d.repo.read(".git/MERGE_MSG").find("branch '"), std::string::npos);
    }
}

// Each block starts from a fresh repository and takes one way through a rebase: no conflict,
// resolved and continued, skipped, or aborted.
TEST(Rebase, RebasesStopsOnConflictsAndContinuesSkipsOrAborts) {
    {
        Diverged d;
        d.repo.write("main-only.txt", "m\n");
        const std::string main_tip = d.repo.commit_all("main work");
        d.repo.git({"checkout", "-q", "feature"});
        ASSERT_TRUE(rebase_onto(d.repo.root(), {"main", false}).has_value());
        // feature has a single commit, so after the replay its parent must be main's tip.
        EXPECT_EQ(d.repo.rev("HEAD~1"), main_tip);
        EXPECT_TRUE(d.repo.exists("main-only.txt"));
        EXPECT_FALSE(*is_rebase_in_progress(d.repo.root()));
        // Outside a rebase these do nothing.
        EXPECT_TRUE(continue_rebase(d.repo.root()).has_value());
        EXPECT_TRUE(skip_rebase(d.repo.root()).has_value());
        EXPECT_TRUE(abort_rebase(d.repo.root()).has_value());
    }
    {
        Diverged d;
        d.repo.write("f.txt", "main side\n");
        const std::string main_tip = d.repo.commit_all("main change");
        d.repo.git({"checkout", "-q", "feature"});
        auto r = rebase_onto(d.repo.root(), {"main", false});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "rebase has conflicts");
        EXPECT_TRUE(*is_rebase_in_progress(d.repo.root()));
        auto step = current_rebase_step(d.repo.root());
        // The outer check is that the call succeeded, the inner one that a step is in progress.
        ASSERT_TRUE(step && *step);
        EXPECT_EQ((*step)->summary, "feature change");
        // The feature ref moves only when the rebase finishes, so here it still gives the id of
        // the original commit being replayed.
        EXPECT_EQ((*step)->commit_id, d.repo.rev("feature"));
        // HEAD is detached while the rebase rewrites the branch it names.
        EXPECT_EQ(d.repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "HEAD");
        EXPECT_EQ(rebasing_branch(d.repo.root()).value(), std::optional<std::string>("feature"));
        // Continuing with f.txt unresolved reports the conflict again and leaves the rebase open,
        // so the resolution below can still finish it.
        EXPECT_EQ(continue_rebase(d.repo.root()).error().message(), "rebase has conflicts");
        d.repo.write("f.txt", "resolved\n");
        d.repo.git({"add", "f.txt"});
        ASSERT_TRUE(continue_rebase(d.repo.root()).has_value());
        EXPECT_FALSE(*is_rebase_in_progress(d.repo.root()));
        // With no rebase running the call succeeds with an empty value; it is not an error.
        EXPECT_EQ(rebasing_branch(d.repo.root()).value(), std::nullopt);
        EXPECT_EQ(d.repo.rev("HEAD~1"), main_tip);
        EXPECT_EQ(d.repo.read("f.txt"), "resolved\n");
    }
    {
        Diverged d;
        d.repo.write("f.txt", "main side\n");
        const std::string main_tip = d.repo.commit_all("main change");
        d.repo.git({"checkout", "-q", "feature"});
        ASSERT_FALSE(rebase_onto(d.repo.root(), {"main", false}).has_value());
        ASSERT_TRUE(skip_rebase(d.repo.root()).has_value());
        // The skipped commit was feature's only one, so nothing is left above main's tip.
        EXPECT_EQ(d.repo.head(), main_tip);
        EXPECT_FALSE(*is_rebase_in_progress(d.repo.root()));
    }
    {
        Diverged d;
        d.repo.write("f.txt", "main side\n");
        d.repo.commit_all("main change");
        d.repo.git({"checkout", "-q", "feature"});
        ASSERT_FALSE(rebase_onto(d.repo.root(), {"main", false}).has_value());
        ASSERT_TRUE(abort_rebase(d.repo.root()).has_value());
        EXPECT_EQ(d.repo.head(), d.feature);
        // symbolic-ref fails on a detached HEAD, so this also shows that HEAD names the branch
        // again.
        EXPECT_EQ(d.repo.git({"symbolic-ref", "--short", "HEAD"}), "feature");
        EXPECT_FALSE(*is_rebase_in_progress(d.repo.root()));
    }
}

// A step that fails for another reason than a conflict (here a file of the rebase's state that
// cannot be written) stops the rebase where it stands: the commits rewritten so far and the
// conflict the user resolved stay, and Continue goes on once the cause is gone.
TEST(Rebase, AStepThatFailsStopsTheRebaseWithTheResolutionKept) {
    struct Case {
        const char* blocked; // the state file made a folder
        const char* what;
    };
    for (const Case c : {Case{"rewritten", "the commit of the resolved step"},
                         Case{"msgnum", "the start of the step after it"}}) {
        SCOPED_TRACE(c.what);
        Diverged d;
        d.repo.write("f.txt", "main side\n");
        const std::string main_tip = d.repo.commit_all("main change");
        d.repo.git({"checkout", "-q", "feature"});
        d.repo.write("g.txt", "second\n");
        // A second commit gives the rebase another step after the conflicted one, which the
        // "msgnum" case needs.
        d.repo.commit_all("second feature change");
        ASSERT_EQ(rebase_onto(d.repo.root(), {"main", false}).error().message(),
                  "rebase has conflicts");
        d.repo.write("f.txt", "resolved\n");
        d.repo.git({"add", "f.txt"});
        const std::filesystem::path state =
            std::filesystem::path(d.repo.root()) / ".git" / "rebase-merge" / c.blocked;
        // The file as it was comes back once the cause is gone.
        const bool existed = std::filesystem::exists(state);
        // The state file may not exist at this point, so its content is saved only if there is
        // some to put back.
        const std::string kept = existed ? testing::read_file(state) : std::string();
        std::filesystem::remove(state);
        // The folder gets a child because a folder that isn't empty can be neither written as a
        // file nor replaced by renaming a file over it.
        std::filesystem::create_directories(state / "in-the-way");

        auto failed = continue_rebase(d.repo.root());
        ASSERT_FALSE(failed.has_value());
        // f.txt is already resolved and staged, so reporting a conflict would send the user after
        // the wrong cause.
        EXPECT_NE(failed.error().message(), "rebase has conflicts");
        EXPECT_TRUE(*is_rebase_in_progress(d.repo.root()));
        EXPECT_EQ(d.repo.read("f.txt"), "resolved\n");
        // ":f.txt" reads the index entry at stage 0, which a conflicted path doesn't have, so this
        // proves that the resolution is still staged.
        EXPECT_EQ(d.repo.git({"show", ":f.txt"}), "resolved");

        std::filesystem::remove_all(state);
        if (existed) testing::write_file(state, kept);
        ASSERT_TRUE(continue_rebase(d.repo.root()).has_value());
        EXPECT_FALSE(*is_rebase_in_progress(d.repo.root()));
        EXPECT_EQ(d.repo.git({"symbolic-ref", "--short", "HEAD"}), "feature");
        // Newest first: exactly these two subjects show that the retry neither lost a commit nor
        // applied one twice.
        EXPECT_EQ(d.repo.git({"log", "--format=%s", main_tip + "..feature"}),
                  "second feature change\nfeature change");
        EXPECT_EQ(d.repo.git({"show", "feature:f.txt"}), "resolved");
        EXPECT_EQ(d.repo.read("g.txt"), "second\n");
    }
}

TEST(Rebase, ContinueAndSkipNeedAnIdentityEvenWhenGitWouldRunThem) {
    Diverged d;
    d.repo.write("f.txt", "main side\n");
    d.repo.commit_all("main change");
    d.repo.git({"checkout", "-q", "feature"});
    ASSERT_FALSE(rebase_onto(d.repo.root(), {"main", false}).has_value());
    // Removed only once the rebase has stopped, so that continue and skip are the calls that meet
    // the missing identity.
    d.repo.git({"config", "--unset", "user.name"});
    d.repo.git({"config", "--unset", "user.email"});
    const std::string identity = "git user identity is not configured (set user.name and user.email)";
    // f.txt is still conflicted here, so the identity error has to win over the conflict error.
    EXPECT_EQ(continue_rebase(d.repo.root()).error().message(), identity);
    EXPECT_EQ(skip_rebase(d.repo.root()).error().message(), identity);
    EXPECT_TRUE(*is_rebase_in_progress(d.repo.root()));
    // Aborting writes no commit, so it must work without an identity.
    EXPECT_TRUE(abort_rebase(d.repo.root()).has_value());
}

TEST(Rebase, AnAlreadyAppliedPatchIsSkippedWithoutACommit) {
    Diverged d;
    // Puts feature's only change on main as well, so replaying it adds nothing and HEAD must end
    // at main's tip, with no empty commit above it.
    d.repo.git({"cherry-pick", d.feature});
    const std::string main_tip = d.repo.head();
    d.repo.git({"checkout", "-q", "feature"});
    ASSERT_TRUE(rebase_onto(d.repo.root(), {"main", false}).has_value());
    EXPECT_EQ(d.repo.head(), main_tip);
}

TEST(RunGitRebase, ReportsConflictsFromGitsOutput) {
    Diverged d;
    d.repo.write("f.txt", "main side\n");
    d.repo.commit_all("main change");
    d.repo.git({"checkout", "-q", "feature"});
    // Git starts this rebase itself, so the helper is tested on state that rebase_onto had no part
    // in.
    d.repo.git_raw({"rebase", "main"});
    EXPECT_EQ(run_git_rebase(d.repo.root(), "--continue", "continue rebase").error().message(), "rebase has conflicts");
    ASSERT_TRUE(run_git_rebase(d.repo.root(), "--abort", "abort rebase").has_value());
    // Unlike abort_rebase, which does nothing outside a rebase, this helper passes git's failure
    // on.
    auto r = run_git_rebase(d.repo.root(), "--abort", "abort rebase");
    ASSERT_FALSE(r.has_value());
    // rfind from position 0 is a prefix test; the rest of the message is left unchecked.
    EXPECT_EQ(r.error().message().rfind("abort rebase failed: ", 0), 0u);
}

TEST(CherryPick, PicksCommitsStopsOnConflictsAndLeavesTheStateWhenResolvedOrAborted) {
    Diverged d("feature\n");
    d.repo.git({"checkout", "-q", "feature"});
    d.repo.write("g.txt", "g\n");
    d.repo.git({"add", "g.txt"});
    d.repo.git({"commit", "-q", "--allow-empty-message", "-m", ""});
    const std::string empty_msg = d.repo.head();
    d.repo.git({"checkout", "-q", "main"});

    EXPECT_EQ(cherry_pick(d.repo.root(), {}).error().message(), "no commits provided for cherry-pick");
    EXPECT_EQ(cherry_pick(d.repo.root(), {" "}).error().message(), "empty commit hash");
    ASSERT_TRUE(cherry_pick(d.repo.root(), {empty_msg}).has_value());
    // The picked commit has an empty message, so the new one gets this fallback as its subject.
    EXPECT_EQ(d.repo.git({"log", "-1", "--format=%s"}), "cherry-pick");

    d.repo.write("f.txt", "main side\n");
    // h.txt becomes a tracked file here so that the abort at the end can be tested against a local
    // edit of it.
    d.repo.write("h.txt", "h\n");
    d.repo.commit_all("main change");
    d.repo.git({"checkout", "-q", "-b", "pick-src", d.base});
    d.repo.write("h2.txt", "h2\n");
    const std::string clean = d.repo.commit_all("clean pick");
    d.repo.git({"checkout", "-q", "main"});
    const std::string before = d.repo.head();
    // The picks run in order and each is committed by itself, so the conflict in the second
    // doesn't undo the first.
    auto r = cherry_pick(d.repo.root(), {clean, d.feature});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "cherry-pick has conflicts for " + d.feature);
    EXPECT_EQ(d.repo.rev("HEAD~1"), before);  // the first pick is committed
    EXPECT_TRUE(d.repo.exists(".git/CHERRY_PICK_HEAD"));
    auto picking = current_cherry_pick(d.repo.root());
    ASSERT_TRUE(picking && *picking);
    EXPECT_EQ((*picking)->commit_id, d.feature);
    EXPECT_EQ((*picking)->summary, d.repo.git({"log", "-1", "--format=%s", d.feature}));

    // Resolving and committing leaves the cherry-pick state.
    d.repo.write("f.txt", "resolved\n");
    d.repo.git({"add", "f.txt"});
    ASSERT_TRUE(commit(d.repo.root(), "picked feature").has_value());
    EXPECT_FALSE(d.repo.exists(".git/CHERRY_PICK_HEAD"));
    EXPECT_EQ(current_cherry_pick(d.repo.root()).value(), std::nullopt);
    EXPECT_EQ(d.repo.git({"status", "--porcelain"}), "");

    // A second conflicted pick, aborted: back to HEAD, state cleared, local edits kept.
    const std::string tip = d.repo.head();
    d.repo.write("h.txt", "local edit\n");
    // HEAD has "resolved" where the picked commit expects "base", so the same commit conflicts
    // again.
    ASSERT_FALSE(cherry_pick(d.repo.root(), {d.feature}).has_value());
    ASSERT_TRUE(abort_cherry_pick(d.repo.root()).has_value());
    EXPECT_FALSE(d.repo.exists(".git/CHERRY_PICK_HEAD"));
    EXPECT_EQ(d.repo.head(), tip);
    EXPECT_EQ(d.repo.read("f.txt"), "resolved\n");
    EXPECT_EQ(d.repo.read("h.txt"), "local edit\n");
}

} // namespace
} // namespace nubex::git
