// A .git that is a file: one that names the repository folder elsewhere (a separate git dir, a
// linked work tree) makes its folder the work tree, as git opens it; one that points nowhere
// makes its folder an ordinary folder, whose files git lists.

#include "git/commit.h"
#include "git/discover.h"
#include "git/status.h"
#include "git/watch_folders.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;
namespace fs = std::filesystem;

TEST(DotGitFile, AWorkTreeWhoseGitDirIsElsewhereOpensAsGitOpensIt) {
    TempDir dir;
    const std::string work = dir.str() + "/work";
    const std::string elsewhere = dir.str() + "/store/work.git";
    const std::string moved = dir.str() + "/moved/work.git";
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> made; // git commands run in `work`
    };
    const Case cases[] = {
        {"separate git dir", {{"init", "-q", "-b", "main", "--separate-git-dir", elsewhere}}},
        {"separate git dir moved elsewhere",
         {{"init", "-q", "-b", "main", "--separate-git-dir", elsewhere},
          {"init", "-q", "--separate-git-dir", moved}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directories(work + "/sub");
        fs::create_directories(fs::path(elsewhere).parent_path());
        fs::create_directories(fs::path(moved).parent_path());
        for (const auto& args : c.made) ASSERT_EQ(run_git(work, args)->exit_code, 0);
        ASSERT_EQ(run_git(work, {"config", "user.name", "Test User"})->exit_code, 0);
        ASSERT_EQ(run_git(work, {"config", "user.email", "test@example.com"})->exit_code, 0);
        testing::write_file(work + "/sub/f.txt", "one\n");

        EXPECT_EQ(discover_work_tree(work + "/sub").value_or("failed"), work);
        EXPECT_EQ(discover_work_tree(work).value_or("failed"), work);
        EXPECT_EQ(work_tree_problem(work), std::nullopt);
        auto listed = list_status_entries(work);
        ASSERT_TRUE(listed.has_value()) << listed.error().chain();
        EXPECT_EQ(testing::describe_status(*listed), "sub/f.txt Unstaged Untracked\n");
        ASSERT_TRUE(stage_all(work).has_value());
        ASSERT_TRUE(commit(work, "first").has_value());
        // git, from the work tree, sees what was done there.
        EXPECT_EQ(run_git(work, {"log", "--format=%s", "--name-only"})->stdout_bytes, "first\n\nsub/f.txt\n");
        EXPECT_EQ(run_git(work, {"status", "--porcelain"})->stdout_bytes, "");
    }
}

// vendor holds a .git file that points nowhere and two files; nested is a repository of its own
// (no commit yet), and linked's .git file names that repository.
void odd_dot_gits(const TestRepo& r, const fs::path&) {
    r.write("tracked.txt", "t\n");
    r.commit_all("base");
    r.write("vendor/.git", "gitdir: /nowhere/at/all\n");
    r.write("vendor/a.txt", "a\n");
    r.write("vendor/lib/b.txt", "b\n");
    r.git({"init", "-q", "nested"});
    r.write("linked/.git", "gitdir: ../nested/.git\n");
}

TEST(DotGitFile, AFolderWhoseGitFilePointsNowhereIsListedByItsFilesAsGitListsThem) {
    TestRepo repo;
    odd_dot_gits(repo, {});
    auto listed = list_status_entries(repo.root());
    ASSERT_TRUE(listed.has_value()) << listed.error().chain();
    // git status -uall: a repository is one row, an ordinary folder its files (never a .git).
    EXPECT_EQ(testing::describe_status(*listed),
              "linked/ Unstaged Untracked\nnested/ Unstaged Untracked\n"
              "vendor/a.txt Unstaged Untracked\nvendor/lib/b.txt Unstaged Untracked\n");
    EXPECT_EQ(repo.git({"status", "--porcelain", "-uall"}),
              "?? linked/\n?? nested/\n?? vendor/a.txt\n?? vendor/lib/b.txt");

    auto watched = list_watch_folders(repo.root());
    ASSERT_TRUE(watched.has_value());
    const auto watches = [&](const std::string& rel) {
        return std::find(watched->begin(), watched->end(), repo.root() + "/" + rel) != watched->end();
    };
    EXPECT_TRUE(watches("vendor/lib"));
    EXPECT_FALSE(watches("nested"));

    // Deleting it asks nothing more, as git clean takes it without a second -f.
    testing::run_twin_cases({
        {"delete the folder", odd_dot_gits, [](const TestRepo& r) { return delete_untracked(r.root(), "vendor"); },
         {{"clean", "-q", "-fd", "--", "vendor"}}, ""},
        {"delete a repository unconfirmed", odd_dot_gits,
         [](const TestRepo& r) { return delete_untracked(r.root(), "nested"); }, {},
         "folder "},
    });
}

// Folders git walks into when it stages everything: one whose .git points nowhere, at the top
// and inside a tracked folder, one whose .git folder holds no repository, and a repository of its
// own with a commit, which git stages as the commit it has checked out.
void folders_git_walks_into(const TestRepo& r, const fs::path&) {
    r.write("tracked.txt", "t\n");
    r.write("pkg/kept.txt", "k\n");
    r.commit_all("base");
    r.write("vendor/.git", "gitdir: /nowhere/at/all\n");
    r.write("vendor/a.txt", "a\n");
    r.write("vendor/lib/b.txt", "b\n");
    r.write("pkg/dep/.git", "gitdir: ../../gone\n");
    r.write("pkg/dep/c.txt", "c\n");
    fs::create_directories(r.abs("husk/.git/objects"));
    r.write("husk/d.txt", "d\n");
    r.git({"init", "-q", "nested"});
    r.write("nested/n.txt", "n\n");
    r.git({"-C", "nested", "add", "n.txt"});
    r.git({"-C", "nested", "-c", "user.name=Nested", "-c", "user.email=n@example.com", "commit", "-q", "-m",
           "nested"});
}

// A repository of its own with no commit yet, beside a file to stage: git adds nothing.
void nested_without_commit(const TestRepo& r, const fs::path&) {
    r.write("tracked.txt", "t\n");
    r.commit_all("base");
    r.git({"init", "-q", "nested"});
    r.write("nested/n.txt", "n\n");
    r.write("loose.txt", "l\n");
}

TEST(DotGitFile, StagingEverythingTakesTheFilesOfAFolderWhoseGitFilePointsNowhereAsGitAddDoes) {
    testing::run_twin_cases({
        {"stage all", folders_git_walks_into, [](const TestRepo& r) { return stage_all(r.root()); },
         {{"add", "-A"}}, ""},
        {"stage one of its files", folders_git_walks_into,
         [](const TestRepo& r) { return stage_files(r.root(), {"vendor/lib/b.txt"}); },
         {{"add", "--", "vendor/lib/b.txt"}}, ""},
        {"stage all and commit", folders_git_walks_into,
         [](const TestRepo& r) -> Status {
             if (auto staged = stage_all(r.root()); !staged) return staged;
             auto made = commit(r.root(), "all");
             if (!made) return std::unexpected(made.error());
             return {};
         },
         {{"add", "-A"}, {"commit", "-q", "-m", "all"}}, ""},
        {"stage all beside a repository with no commit", nested_without_commit,
         [](const TestRepo& r) { return stage_all(r.root()); }, {{"add", "-A"}},
         "'nested/' does not have a commit checked out"},
        {"stage a repository with no commit", nested_without_commit,
         [](const TestRepo& r) { return stage_files(r.root(), {"loose.txt", "nested/"}); },
         {{"add", "--", "loose.txt", "nested/"}}, "'nested/' does not have a commit checked out"},
    }, testing::undated_repo_state);
}

} // namespace
} // namespace nubex::git
