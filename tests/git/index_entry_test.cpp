/*
 * Runs against real git in throwaway repositories and checks where a checkout's index file lives,
 * and that text is staged only while the path's index entry still holds what the caller last read.
 * The staging tests change the index through git, call stage_file_contents_if_unchanged, then ask
 * git what the index holds, so a refusal must also leave the entries alone. The expected text is
 * optional: nullopt stands for no entry, which differs from an entry with empty text.
 */
#include "git/index_entry.h"

#include "fixture.h"
#include "git/status.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;

TEST(IndexEntry, TheIndexPathComesFromTheRepositoryEvenInALinkedWorktree) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("one");
    auto main_index = index_file_path(repo.root());
    ASSERT_TRUE(main_index.has_value()) << main_index.error().message();
    EXPECT_EQ(std::filesystem::path(*main_index),
              std::filesystem::path(repo.root()) / ".git" / "index");

    const auto linked = (std::filesystem::path(repo.root()).parent_path() / "linked tree").string();
    repo.git({"worktree", "add", "-b", "other", linked});
    auto linked_index = index_file_path(linked);
    ASSERT_TRUE(linked_index.has_value()) << linked_index.error().message();
    // Git names the worktree folder after the checkout, blanks turned into dashes.
    EXPECT_EQ(std::filesystem::path(*linked_index),
              std::filesystem::path(repo.root()) / ".git" / "worktrees" / "linked-tree" / "index");
    // In a linked worktree .git is a file, not a folder, so a path made by appending .git/index to
    // the checkout would lead nowhere.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(linked) / ".git" / "index"));
    // The linked tree lies beside the repository rather than inside it, so it is removed here.
    std::filesystem::remove_all(linked);
}

TEST(IndexEntry, StagingIsRefusedWhenTheEntryNoLongerHoldsTheExpectedText) {
    TestRepo repo;
    repo.write("f.txt", "one\n");
    repo.commit_all("one");
    const RepoFilePath file{repo.root(), repo.abs("f.txt").string()};

    // Someone else stages a change after the editor read the index.
    repo.write("f.txt", "two\n");
    repo.git({"add", "f.txt"});
    // The entry now holds "two\n" but the caller expects "one\n", so the other party's staged
    // change must survive.
    const auto refused = stage_file_contents_if_unchanged(file, "mine\n", std::string("one\n"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(is_index_changed_error(refused.error()));
    EXPECT_EQ(repo.git({"show", ":f.txt"}), "two");

    ASSERT_TRUE(stage_file_contents_if_unchanged(file, "mine\n", std::string("two\n")).has_value());
    EXPECT_EQ(repo.git({"show", ":f.txt"}), "mine");

    // A file without an entry expects none.
    const RepoFilePath fresh{repo.root(), repo.abs("new.txt").string()};
    // An empty expected text claims that an empty entry exists, so it cannot match a path with no
    // entry.
    EXPECT_FALSE(stage_file_contents_if_unchanged(fresh, "x\n", std::string("")).has_value());
    ASSERT_TRUE(stage_file_contents_if_unchanged(fresh, "x\n", std::nullopt).has_value());
    EXPECT_EQ(repo.git({"show", ":new.txt"}), "x");
}

TEST(IndexEntry, PartOfAFileWithAnUnresolvedConflictIsNeverStaged) {
    TestRepo repo;
    repo.start_conflicted_merge();
    const RepoFilePath file{repo.root(), repo.abs("f.txt").string()};

    // A conflicted path has no stage 0 entry, so nullopt could pass for a match. The conflict
    // needs its own check, as staging the path would drop its sides.
    const auto refused = stage_file_contents_if_unchanged(file, "ours\n", std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(is_unmerged_path_error(refused.error()));
    // The conflict's sides are still in the index.
    EXPECT_FALSE(repo.git({"ls-files", "--unmerged", "f.txt"}).empty());
}

} // namespace
} // namespace nubex::git
