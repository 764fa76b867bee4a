/*
 * Runs the status list, the staging and discarding calls, the deletion of untracked paths and the
 * HEAD and index readers on real temporary repositories. Each test builds a state with file writes
 * and git commands, calls the layer, and checks the result through the returned value, git's own
 * output or the files on disk. Within the longer tests the calls build on one another, so moving
 * one changes what the later checks see.
 */
#include "fixture.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace nubex::git {
namespace {

using testing::describe_status;
using testing::TestRepo;
namespace fs = std::filesystem;

TEST(ListStatusEntries, ReportsStageAndKindForEachChangedPathInPathOrder) {
    TestRepo repo;
    // The pair tests the order of the list: by bytes `-` sorts before `/`, so a-b would come
    // first, but the list compares folder by folder and puts a/b ahead.
    repo.write("a-b", "1\n");
    repo.write("a/b", "1\n");
    repo.write("deleted.txt", "gone\n");
    repo.write("rename-me.txt", "same content for the rename detection\n");
    // Two equal files that both become links later, one staged and one not, so that the type
    // change is seen on either side.
    repo.write("link-later", "file\n");
    repo.write("wt-link", "file\n");
    repo.write(".gitignore", "*.log\n");
    repo.commit_all("base");

    repo.write("new-staged-edited.txt", "one\n");
    repo.git({"add", "new-staged-edited.txt"});
    repo.write("new-staged-edited.txt", "two\n");
    // Files of an untracked folder are expected one by one, where plain `git status` would print
    // only the folder.
    repo.write("untracked-dir/x.txt", "x\n");
    repo.write("untracked-dir/y.txt", "y\n");
    // Matches the committed .gitignore and must be missing from the expected list.
    repo.write("ignored.log", "noise\n");
    repo.remove("deleted.txt");
    repo.git({"mv", "rename-me.txt", "renamed.txt"});
    // The file has to go first, as create_symlink throws when the name is taken. The target does
    // not exist, so the status must look at the link and not through it.
    repo.remove("link-later");
    fs::create_symlink("target", repo.abs("link-later"));
    repo.git({"add", "link-later"});
    repo.remove("wt-link");
    fs::create_symlink("target", repo.abs("wt-link"));
    repo.write("a/b", "2\n");
    repo.write("a-b", "2\n");
    repo.git({"add", "a-b"});

    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().message();
    EXPECT_EQ(describe_status(*entries),
              "a/b Unstaged Modified\n"
              "a-b Staged Modified\n"
              "deleted.txt Unstaged Deleted\n"
              "link-later Staged TypeChange\n"
              "new-staged-edited.txt Both Added (staged Added, unstaged Modified)\n"
              "renamed.txt <- rename-me.txt Staged Renamed\n"
              "untracked-dir/x.txt Unstaged Untracked\n"
              "untracked-dir/y.txt Unstaged Untracked\n"
              "wt-link Unstaged TypeChange\n");
}

// The index holds several stages of a conflicted path, yet the list must give one entry for it.
TEST(ListStatusEntries, AConflictedFileIsUnstagedAndConflicted) {
    TestRepo repo;
    repo.start_conflicted_merge();
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(describe_status(*entries), "f.txt Unstaged Conflicted (both modified)\n");
}

// Read as a pattern, `a[1].txt` matches a1.txt, so a call that expanded it would also change the
// neighbour. Both files are edited and staged to make that visible.
TEST(IndexOperations, PathsAreNeverPatterns) {
    TestRepo repo;
    repo.write("a[1].txt", "bracket\n");
    repo.write("a1.txt", "plain\n");
    repo.commit_all("base");
    repo.write("a[1].txt", "bracket changed\n");
    repo.write("a1.txt", "plain changed\n");
    repo.git({"add", "-A"});

    ASSERT_TRUE(unstage_files(repo.root(), {"a[1].txt"}).has_value());
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "a1.txt");

    // Relies on the unstaging above: the index holds the committed text again, so the discard
    // brings back "bracket" and not the staged edit.
    ASSERT_TRUE(discard_file(repo.root(), "a[1].txt").has_value());
    EXPECT_EQ(repo.read("a[1].txt"), "bracket\n");
    EXPECT_EQ(repo.read("a1.txt"), "plain changed\n");
}

TEST(IndexOperations, StageUnstageAndDiscardInAFreshRepositoryAndWithLinks) {
    // There is no commit until c1 below, so the first calls must work without a HEAD to compare
    // with or restore from.
    TestRepo repo;
    repo.write("f.txt", "one\n");
    ASSERT_TRUE(stage_files(repo.root(), {"f.txt"}).has_value());
    EXPECT_EQ(repo.git({"ls-files"}), "f.txt");
    repo.write("f.txt", "two\n");
    ASSERT_TRUE(discard_file(repo.root(), "f.txt").has_value());  // restored from the index
    EXPECT_EQ(repo.read("f.txt"), "one\n");
    ASSERT_TRUE(unstage_files(repo.root(), {"f.txt"}).has_value());  // no HEAD: removed from the index
    EXPECT_EQ(repo.git({"ls-files"}), "");

    // A dangling link is staged as a link.
    fs::create_symlink("nowhere", repo.abs("dangling"));
    ASSERT_TRUE(stage_files(repo.root(), {"dangling"}).has_value());
    // 120000 is git's mode for a symbolic link; a regular file would have 100644 or 100755.
    EXPECT_EQ(repo.git({"ls-files", "-s", "dangling"}).substr(0, 6), "120000");
    // Neither on disk nor in the index: nothing to do.
    EXPECT_TRUE(stage_files(repo.root(), {"never-existed"}).has_value());
    // Deleted on disk: removed from the index.
    repo.remove("dangling");
    ASSERT_TRUE(stage_files(repo.root(), {"dangling"}).has_value());
    EXPECT_EQ(repo.git({"ls-files", "dangling"}), "");

    // f.txt left the index when it was unstaged above but stayed on disk, so staging everything
    // picks it up again.
    ASSERT_TRUE(stage_all(repo.root()).has_value());
    EXPECT_EQ(repo.git({"ls-files"}), "f.txt");
    repo.commit_all("c1");
    repo.write("f.txt", "three\n");
    repo.write("g.txt", "g\n");
    ASSERT_TRUE(stage_all(repo.root()).has_value());
    // With a HEAD present, f.txt goes back to its committed version and the new g.txt leaves the
    // index, so nothing differs from HEAD.
    ASSERT_TRUE(unstage_all(repo.root()).has_value());
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");

    // A malformed path is an error, unlike the well-formed but unknown one above, which counts as
    // nothing to do.
    auto bad = stage_files(repo.root(), {"../outside"});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "repo path `../outside` should not start with `..`");
    EXPECT_EQ(stage_files(repo.root(), {""}).error().message(), "repo path should not be empty");
    EXPECT_EQ(stage_files(repo.root(), {"/abs"}).error().message(), "repo path `/abs` should be relative");
}

TEST(DeleteUntracked, StaysInsideTheWorkTreeAndAsksAgainForNestedRepositories) {
    TestRepo repo;
    repo.write("junk/a.txt", "a\n");
    repo.write("plain.txt", "p\n");
    fs::create_symlink("missing-target", repo.abs("dangling"));
    testing::TempDir outside;
    testing::write_file(outside.path() / "victim.txt", "keep me\n");
    // A link inside the work tree to a folder outside it. It must last until the deletion through
    // it has been tried, and only then is the link itself deleted.
    fs::create_symlink(outside.path(), repo.abs("escape"));
    repo.git({"init", "-q", "vendor/lib"});

    EXPECT_TRUE(delete_untracked(repo.root(), "junk").has_value());
    EXPECT_FALSE(repo.exists("junk"));
    EXPECT_TRUE(delete_untracked(repo.root(), "dangling").has_value());  // lstat: the link itself
    EXPECT_FALSE(repo.exists("dangling"));

    // The text of this path has no `..` and starts in the work tree, but following the link leads
    // out of it, so a check of the text alone would not stop it.
    auto escaped = delete_untracked(repo.root(), "escape/victim.txt");
    ASSERT_FALSE(escaped.has_value());
    EXPECT_TRUE(fs::exists(outside.path() / "victim.txt"));
    EXPECT_FALSE(delete_untracked(repo.root(), "../x").has_value());
    EXPECT_TRUE(delete_untracked(repo.root(), "escape").has_value());  // removes only the link
    EXPECT_TRUE(fs::exists(outside.path() / "victim.txt"));

    // The repository lies one level below the folder asked for, so the search has to go down. The
    // error is of a kind that callers can tell apart, and passing true goes ahead.
    auto nested = delete_untracked(repo.root(), "vendor");
    ASSERT_FALSE(nested.has_value());
    EXPECT_TRUE(is_nested_repository_error(nested.error()));
    EXPECT_TRUE(repo.exists("vendor/lib/.git"));
    EXPECT_TRUE(delete_untracked(repo.root(), "vendor", true).has_value());
    EXPECT_FALSE(repo.exists("vendor"));

    // Deleting what is not there is an error, while staging such a path succeeds.
    auto missing = delete_untracked(repo.root(), "nope.txt");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "metadata " + repo.root() + "/nope.txt");
}

TEST(HeadAndIndexReaders, ReadBothSidesAsTextAndAsBytes) {
    TestRepo repo;
    // Made before the first commit, so the reads below must see a HEAD and an index written later
    // by git.
    RepoHandle handle{repo.root()};
    repo.write("src/main.rs", "fn Main() {}\n");
    repo.write("README", "Hello World\n");
    // The length is given and the bytes are no valid UTF-8, so the text and the byte reader must
    // differ on them.
    repo.write("bin.dat", std::string("\xff\xfe", 2));
    repo.commit_all("base");
    repo.write("new.txt", "staged\n");
    repo.git({"add", "new.txt"});

    auto both = read_head_and_index_contents(handle, "new.txt");
    ASSERT_TRUE(both.has_value());
    // A path missing from HEAD gives an empty first half, not an error for the whole call.
    EXPECT_FALSE(both->first.has_value());
    EXPECT_EQ(both->second, "staged\n");
    auto text = read_head_and_index_contents(handle, "bin.dat");
    // Each invalid byte becomes U+FFFD, which is EF BF BD in UTF-8, so two bytes turn into six.
    EXPECT_EQ(text->first, "\xEF\xBF\xBD\xEF\xBF\xBD");
    auto bytes = read_head_and_index_bytes(handle, "bin.dat");
    EXPECT_EQ(bytes->first, std::string("\xff\xfe", 2));
    EXPECT_FALSE(read_head_and_index_contents(handle, "src").has_value());  // a folder is no blob
}

} // namespace
} // namespace nubex::git
