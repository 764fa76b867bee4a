// In a sparse checkout the index keeps the files outside the checked-out folders with the
// skip-worktree mark and the work tree does not have them. Every operation that reads or writes
// the index or the work tree treats them as git does: not changed, not deleted, not written out.

#include "git/branches.h"
#include "git/commit.h"
#include "git/merge.h"
#include "git/stash.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <regex>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

// main: README, src/main.c and docs/guide.md, then a commit of its own to README; other changes
// docs/guide.md and src/main.c from the base (tagged v1); origin/feature changes docs/guide.md
// only. Only src/ is checked out (cone mode), so docs/guide.md is not on disk.
void sparse(const TestRepo& r, const fs::path&) {
    r.write("README", "top\n");
    r.write("src/main.c", "main\n");
    r.write("docs/guide.md", "guide\n");
    r.commit_all("base");
    r.git({"checkout", "-q", "-b", "other"});
    r.write("docs/guide.md", "guide, other\n");
    r.write("src/main.c", "main, other\n");
    r.commit_all("other");
    r.git({"tag", "v1"});
    r.git({"checkout", "-q", "-b", "feature", "main"});
    r.write("docs/guide.md", "guide, feature\n");
    r.commit_all("feature");
    r.git({"remote", "add", "origin", "/nowhere/origin"});
    r.git({"update-ref", "refs/remotes/origin/feature", "feature"});
    r.git({"checkout", "-q", "main"});
    r.git({"branch", "-D", "feature"});
    r.write("README", "top, main\n");
    r.commit_all("main");
    r.git({"sparse-checkout", "set", "--cone", "src"});
}

void sparse_edited(const TestRepo& r, const fs::path& outside) {
    sparse(r, outside);
    r.write("src/main.c", "main, edited\n");
    r.write("src/new.c", "new\n");
}

void sparse_staged(const TestRepo& r, const fs::path& outside) {
    sparse_edited(r, outside);
    r.git({"add", "-A"});
}

// The index is compared with the skip-worktree marks ("S").
std::string state(const TestRepo& r, const fs::path& outside) {
    return testing::undated_repo_state(r, outside) + "marks\n" +
           r.git_raw({"ls-files", "-t"}).stdout_bytes;
}

Status merged(const TestRepo& r) {
    auto outcome = merge_branch(r.root(), {"other", false});
    if (!outcome) return std::unexpected(outcome.error());
    return {};
}

TEST(SparseCheckout, FilesLeftOutOfTheCheckoutAreNeitherChangedNorDeletedNorWrittenOut) {
    const std::string OUTSIDE = "'docs/guide.md' is outside the sparse checkout";
    testing::run_twin_cases({
        {"stage all", sparse_edited, [](const TestRepo& r) { return stage_all(r.root()); },
         {{"add", "-A"}}, ""},
        {"commit with nothing staged", sparse_edited,
         [](const TestRepo& r) -> Status {
             if (auto staged = stage_all(r.root()); !staged) return staged;
             return commit(r.root(), "edit");
         },
         {{"add", "-A"}, {"commit", "-q", "-m", "edit"}}, ""},
        {"stage one file", sparse_edited,
         [](const TestRepo& r) { return stage_files(r.root(), {"src/main.c"}); },
         {{"add", "--", "src/main.c"}}, ""},
        {"stage a file left out", sparse_edited,
         [](const TestRepo& r) { return stage_files(r.root(), {"docs/guide.md"}); },
         {{"add", "--", "docs/guide.md"}}, OUTSIDE + ", so it is not staged"},
        {"unstage one file", sparse_staged,
         [](const TestRepo& r) { return unstage_files(r.root(), {"src/main.c"}); },
         {{"reset", "-q", "--", "src/main.c"}}, ""},
        {"unstage all", sparse_staged, [](const TestRepo& r) { return unstage_all(r.root()); },
         {{"reset", "-q"}}, ""},
        {"restore", sparse_edited, [](const TestRepo& r) { return discard_file(r.root(), "src/main.c"); },
         {{"checkout", "--", "src/main.c"}}, ""},
        {"restore a file left out", sparse_edited,
         [](const TestRepo& r) { return discard_file(r.root(), "docs/guide.md"); },
         {{"checkout", "--", "docs/guide.md"}}, OUTSIDE + ", so it is not restored"},
        {"switch", sparse, [](const TestRepo& r) { return checkout_branch(r.root(), {"other", false}); },
         {{"switch", "-q", "other"}}, ""},
        {"switch to a remote branch", sparse,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/feature", true}); },
         {{"switch", "-q", "-c", "feature", "--track", "origin/feature"}}, ""},
        {"check out a tag", sparse, [](const TestRepo& r) { return checkout_detached(r.root(), "v1"); },
         {{"checkout", "-q", "--detach", "v1"}}, ""},
        {"merge", sparse, [](const TestRepo& r) { return merged(r); },
         {{"merge", "-q", "--no-edit", "-m", "Merge branch 'other'", "other"}}, ""},
        {"rebase", sparse, [](const TestRepo& r) { return status_of(rebase_onto(r.root(), {"other", false})); },
         {{"rebase", "-q", "other"}}, ""},
        {"cherry-pick", sparse, [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"other"})); },
         {{"cherry-pick", "other"}}, ""},
        {"stash and pop", sparse_edited,
         [](const TestRepo& r) -> Status {
             if (auto pushed = stash_push(r.root(), true, std::nullopt); !pushed) return pushed;
             return stash_pop(r.root(), 0);
         },
         {{"stash", "push", "--include-untracked"}, {"stash", "pop", "stash@{0}"}}, ""},
        {"switch over a change in the way", sparse_edited,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"other", false}); }, {},
         "Switching to other would overwrite your changes to src/main.c. Commit or stash them first."},
        {"merge over a change in the way", sparse_edited,
         [](const TestRepo& r) { return merged(r); },
         {}, "Merging other would overwrite your changes to src/main.c. Commit or stash them first."},
    }, state);
}

TEST(SparseCheckout, StatusListsOnlyWhatChangedInTheCheckout) {
    TestRepo repo;
    sparse_edited(repo, {});
    auto listed = list_status_entries(repo.root());
    ASSERT_TRUE(listed.has_value()) << listed.error().chain();
    EXPECT_EQ(testing::describe_status(*listed), "src/main.c Unstaged Modified\nsrc/new.c Unstaged Untracked\n");
    // A file left out that is back on disk is compared as git compares it: a tracked file, not
    // an untracked one.
    repo.write("docs/guide.md", "guide, back\n");
    listed = list_status_entries(repo.root());
    ASSERT_TRUE(listed.has_value()) << listed.error().chain();
    EXPECT_EQ(testing::describe_status(*listed),
              "docs/guide.md Unstaged Modified\nsrc/main.c Unstaged Modified\nsrc/new.c Unstaged Untracked\n");
}

} // namespace
} // namespace nubex::git
