// A branch in use by another work tree of the repository (checked out there, or being rebased
// there) is refused before anything is written, as git refuses it, and the refusal names that
// work tree. An operation that fails after it wrote puts back what it wrote: a failed switch
// leaves no new branch behind.

#include "git/branches.h"
#include "git/merge.h"
#include "git/pull_request_branch.h"
#include "git/remote_repository.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

// From a base commit of f.txt, `branch` and main each edit it; main is checked out.
void diverged(const TestRepo& r, const std::string& branch) {
    r.write("f.txt", "base\n");
    r.commit_all("base");
    r.git({"checkout", "-q", "-b", branch});
    r.write("f.txt", branch + "\n");
    r.commit_all(branch);
    r.git({"checkout", "-q", "main"});
    r.write("f.txt", "main\n");
    r.commit_all("main");
}

// other is checked out in the linked work tree <outside>/wt, and origin/other names the same
// commit.
void other_elsewhere(const TestRepo& r, const fs::path& outside) {
    diverged(r, "other");
    r.git({"remote", "add", "origin", "/nowhere/origin"});
    r.git({"update-ref", "refs/remotes/origin/other", "other"});
    r.git({"worktree", "add", "-q", (outside / "wt").string(), "other"});
}

// Branch topic is being rebased in the linked work tree <outside>/wt, stopped on a conflict.
void topic_rebased_elsewhere(const TestRepo& r, const fs::path& outside) {
    diverged(r, "topic");
    const std::string wt = (outside / "wt").string();
    r.git({"worktree", "add", "-q", "--detach", wt, "main"});
    r.git_raw({"-C", wt, "rebase", "main", "topic"});
}

// main is checked out here and, forced, in <outside>/wt too; side moved on from its base.
void main_twice(const TestRepo& r, const fs::path& outside) {
    diverged(r, "side");
    r.git({"worktree", "add", "-q", "-f", (outside / "wt").string(), "main"});
}

// origin (<outside>/origin.git) has feature, which edits f.txt; f.txt is edited here too. The
// local branch older is where feature is.
void feature_over_an_edit(const TestRepo& r, const fs::path& outside) {
    r.write("f.txt", "base\n");
    r.commit_all("base");
    r.git({"checkout", "-q", "-b", "feature"});
    r.write("f.txt", "feature\n");
    r.commit_all("feature");
    r.git({"checkout", "-q", "main"});
    const std::string origin = (outside / "origin.git").string();
    r.git({"init", "-q", "--bare", origin});
    r.git({"remote", "add", "origin", origin});
    r.git({"push", "-q", "origin", "main", "feature"});
    r.git({"fetch", "-q", "origin"});
    r.git({"branch", "-m", "feature", "older"});
    r.write("f.txt", "edited here\n");
}

TEST(LinkedWorktree, ABranchAnotherWorkTreeUsesIsRefusedBeforeAnythingIsWritten) {
    const std::string OTHER = "other is already checked out in the worktree at ";
    testing::run_twin_cases({
        {"switch", other_elsewhere, [](const TestRepo& r) { return checkout_branch(r.root(), {"other", false}); },
         {{"switch", "other"}}, OTHER},
        {"switch to its remote branch", other_elsewhere,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/other", true}); },
         {{"checkout", "other"}}, OTHER},
        {"switch by name", other_elsewhere, [](const TestRepo& r) { return switch_branch(r.root(), "other"); },
         {{"switch", "other"}}, OTHER},
        {"delete", other_elsewhere, [](const TestRepo& r) { return delete_branch(r.root(), {"other", false}); },
         {{"branch", "-D", "other"}}, OTHER},
        {"the pull request's branch", other_elsewhere,
         [](const TestRepo& r) { return switch_to_pull_request_branch(r.root(), {"other", std::nullopt}); },
         {{"switch", "other"}}, OTHER},
        {"update the pull request's branch", main_twice,
         [](const TestRepo& r) { return sync_branch_to_pr_head(r.root(), "main", r.head()); }, {},
         "main is already checked out in the worktree at "},
        {"rebase the branch", main_twice,
         [](const TestRepo& r) { return status_of(rebase_onto(r.root(), {"side", false})); }, {},
         "main is already checked out in the worktree at "},
        {"switch to a branch being rebased", topic_rebased_elsewhere,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"topic", false}); },
         {{"switch", "topic"}}, "topic is being rebased in the worktree at "},
        {"delete a branch being rebased", topic_rebased_elsewhere,
         [](const TestRepo& r) { return delete_branch(r.root(), {"topic", false}); },
         {{"branch", "-D", "topic"}}, "topic is being rebased in the worktree at "},
    });
}

TEST(LinkedWorktree, TheRefusalNamesTheOtherWorkTreeAndIsSaidInsideItToo) {
    TestRepo repo;
    testing::TempDir outside;
    other_elsewhere(repo, outside.path());
    const std::string wt = (outside.path() / "wt").string();
    auto refused = checkout_branch(repo.root(), {"other", false});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "other is already checked out in the worktree at " + wt);
    // From the linked work tree, the main one is the other.
    refused = checkout_branch(wt, {"main", false});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "main is already checked out in the worktree at " + repo.root());
    EXPECT_TRUE(checkout_branch(wt, {"other", false}).has_value());
}

TEST(LinkedWorktree, AFailedSwitchLeavesNoNewBranchBehind) {
    const std::string IN_THE_WAY = " would overwrite your changes to f.txt. Commit or stash them first.";
    testing::run_twin_cases({
        {"switch to a remote branch", feature_over_an_edit,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/feature", true}); },
         {{"switch", "-c", "feature", "--track", "origin/feature"}}, "Switching to origin/feature" + IN_THE_WAY},
        {"switch to a remote branch by name", feature_over_an_edit,
         [](const TestRepo& r) { return switch_branch(r.root(), "feature"); },
         {{"switch", "-c", "feature", "--track", "origin/feature"}}, "Switching to origin/feature" + IN_THE_WAY},
        {"create a branch from another and switch", feature_over_an_edit,
         [](const TestRepo& r) { return create_and_switch_branch(r.root(), "fresh", BranchInfo{"older", false}); },
         {{"switch", "-c", "fresh", "older"}}, "Switching to fresh" + IN_THE_WAY},
    });
}

} // namespace
} // namespace nubex::git
