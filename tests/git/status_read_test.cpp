#include "fixture.h"
#include "git/status.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::describe_status;
using testing::TestRepo;
namespace fs = std::filesystem;

// The repository made case-insensitive (its index is then read by libgit2) gives the same status.
void expect_same_when_case_insensitive(TestRepo& repo, const std::string& expected) {
    repo.git({"config", "core.ignorecase", "true"});
    auto insensitive = list_status_entries(repo.root());
    ASSERT_TRUE(insensitive.has_value()) << insensitive.error().chain();
    EXPECT_EQ(describe_status(*insensitive), expected);
}

TEST(StatusRead, NeverWritesTheIndexAndReadsWhileAnotherGitHoldsItsLock) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "other\n"); // same size: only the contents tell
    repo.write(".git/index.lock", "");
    const auto before = fs::last_write_time(repo.abs(".git/index"));
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().chain();
    EXPECT_EQ(describe_status(*entries), "f.txt Unstaged Modified\n");
    EXPECT_EQ(fs::last_write_time(repo.abs(".git/index")), before);
    EXPECT_TRUE(repo.exists(".git/index.lock"));
}

TEST(StatusRead, StatDataDecidesOnlyWhereItCan) {
    TestRepo repo;
    repo.write("touched.txt", "same\n");
    repo.write("tool.sh", "echo\n");
    repo.write("racy.txt", "aaaa\n");
    repo.commit_all("base");
    // Newer times, same contents: unchanged.
    const auto later = fs::last_write_time(repo.abs("touched.txt")) + std::chrono::seconds(5);
    fs::last_write_time(repo.abs("touched.txt"), later);
    // Only the executable bit changed.
    fs::permissions(repo.abs("tool.sh"), fs::perms::owner_exec, fs::perm_options::add);
    // Same size and the index's own time: the contents must be compared.
    repo.write("racy.txt", "bbbb\n");
    const auto index_time = fs::last_write_time(repo.abs(".git/index"));
    fs::last_write_time(repo.abs("racy.txt"), index_time);
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(describe_status(*entries), "racy.txt Unstaged Modified\ntool.sh Unstaged Modified\n");
}

TEST(StatusRead, UntrackedFilesRenamesNestedRepositoriesAndIgnoredFolders) {
    TestRepo repo;
    repo.write("docs/long.txt", std::string(4000, 'x') + "\nend of a long file\n");
    repo.write("build/kept.txt", "tracked inside an ignored folder\n");
    repo.write(".gitignore", "build/\n*.log\n");
    repo.git({"add", "-f", "build/kept.txt"});
    repo.commit_all("base");
    fs::rename(repo.abs("docs/long.txt"), repo.abs("docs/moved.txt"));
    repo.write("build/kept.txt", "changed\n");
    repo.write("build/out.o", "ignored\n");
    repo.write("deep/er/new.txt", "n\n");
    repo.write("deep/er/skip.log", "ignored\n");
    repo.git({"init", "-q", "vendor/lib"});
    repo.write("vendor/lib/x.txt", "inside a nested repository\n");
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(describe_status(*entries),
              "build/kept.txt Unstaged Modified\n"
              "deep/er/new.txt Unstaged Untracked\n"
              "docs/moved.txt <- docs/long.txt Unstaged Renamed\n"
              "vendor/lib/ Unstaged Untracked\n");
}

// An index entry written from a tree has no stat data (its size reads 0): the file moved away
// is still paired with its new name by its contents.
TEST(StatusRead, AMovedFileWhoseEntryCameFromATreeIsARename) {
    TestRepo repo;
    repo.write("old.txt", "a file long enough to be found again after its rename\n");
    repo.write("similar.txt", std::string(300, 's') + "\nthe end\n");
    repo.commit_all("base");
    repo.git({"mv", "old.txt", "new.txt"});
    repo.git({"mv", "similar.txt", "like.txt"});
    repo.write("like.txt", std::string(300, 's') + "\nanother end\n");
    repo.git({"restore", "--staged", "--", "old.txt", "new.txt", "similar.txt", "like.txt"});
    ASSERT_NE(repo.git({"ls-files", "--debug", "old.txt"}).find("size: 0"), std::string::npos);
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().chain();
    EXPECT_EQ(describe_status(*entries), "like.txt <- similar.txt Unstaged Renamed\n"
                                         "new.txt <- old.txt Unstaged Renamed\n");
}

// Git's changed paths with their two status letters, from `git status --porcelain -z -uall`.
std::string git_status_lines(const TestRepo& repo) {
    const std::string out =
        repo.git_raw({"status", "--porcelain=v1", "-z", "--untracked-files=all"}).stdout_bytes;
    std::string lines;
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t end = out.find('\0', pos);
        lines += out.substr(pos, end - pos) + "\n";
        pos = end + 1;
    }
    return lines;
}

// Folders whose names sort apart from their neighbours' in the index ("a-b/x" comes before
// "a/x", since "-" sorts before "/"), with files and folders on disk named like them: each
// name read from a folder is matched against the tracked names and folders of that folder alone.
TEST(StatusRead, FoldersNamedLikeTheirNeighboursKeepTheirOwnTrackedFiles) {
    TestRepo repo;
    for (const char* path :
         {"a-b/x", "a/x", "a.c/y", "a0/z", "a/b-c/w", "a/b/v", "a/b.d", "a-b.txt", "a/b/c/deep"})
        repo.write(path, std::string(path) + "\n");
    repo.commit_all("base");
    repo.write("a/b/v", "changed\n");
    repo.write("a-b/x", "changed too\n");
    for (const char* path :
         {"a-b/new1.txt", "a/new2.txt", "a.c/new3.txt", "a/b-c/new4.txt", "a_b/new5.txt",
          "a/b/new6.txt", "a/b.d.new", "a/c/new7.txt", "a/b/c/new8.txt"})
        repo.write(path, "new\n");
    const std::string theirs = git_status_lines(repo);
    EXPECT_EQ(theirs, " M a-b/x\n"
                      " M a/b/v\n"
                      "?? a-b/new1.txt\n"
                      "?? a.c/new3.txt\n"
                      "?? a/b-c/new4.txt\n"
                      "?? a/b.d.new\n"
                      "?? a/b/c/new8.txt\n"
                      "?? a/b/new6.txt\n"
                      "?? a/c/new7.txt\n"
                      "?? a/new2.txt\n"
                      "?? a_b/new5.txt\n");
    // The same paths, in the layer's order (component by component).
    const std::string expected = "a/b/c/new8.txt Unstaged Untracked\n"
                                 "a/b/new6.txt Unstaged Untracked\n"
                                 "a/b/v Unstaged Modified\n"
                                 "a/b-c/new4.txt Unstaged Untracked\n"
                                 "a/b.d.new Unstaged Untracked\n"
                                 "a/c/new7.txt Unstaged Untracked\n"
                                 "a/new2.txt Unstaged Untracked\n"
                                 "a-b/new1.txt Unstaged Untracked\n"
                                 "a-b/x Unstaged Modified\n"
                                 "a.c/new3.txt Unstaged Untracked\n"
                                 "a_b/new5.txt Unstaged Untracked\n";
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value()) << entries.error().chain();
    EXPECT_EQ(describe_status(*entries), expected);
    // A case-insensitive repository's index comes from libgit2, in its own order.
    ASSERT_NO_FATAL_FAILURE(expect_same_when_case_insensitive(repo, expected));
}

// Staged changes in a few folders of a committed tree (whose other folders the index's cache-tree
// vouches for), in every index format git writes.
TEST(StatusRead, StagedChangesAgainstHeadInEveryIndexFormat) {
    TestRepo repo;
    repo.write("a/b/x.txt", "x\n");
    repo.write("a/b/same.txt", "same\n");
    repo.write("a/tool.sh", "echo\n");
    repo.write("c/y.txt", "a file moved as it is\n");
    repo.write("d/gone.txt", "deleted with its folder\n");
    repo.write("e", "a file that becomes a folder\n");
    repo.write("link", "a file that becomes a link\n");
    repo.write("m.txt", std::string(2000, 'm') + "\nmoved and edited\n");
    repo.write("untouched/deep/u.txt", "u\n");
    repo.commit_all("base");
    repo.write("a/b/x.txt", "x changed\n");
    repo.git({"add", "a/b/x.txt"});
    repo.git({"mv", "c/y.txt", "c/z.txt"});
    repo.git({"rm", "-q", "d/gone.txt"});
    repo.write("new/n.txt", "n\n");
    repo.git({"rm", "-q", "e"});
    repo.write("e/f.txt", "f\n");
    fs::permissions(repo.abs("a/tool.sh"), fs::perms::owner_exec, fs::perm_options::add);
    repo.git({"add", "a/tool.sh"});
    repo.remove("link");
    fs::create_symlink("a/tool.sh", repo.abs("link"));
    repo.git({"add", "new", "e", "link"});
    const std::string expected = "a/b/x.txt Staged Modified\n"
                                 "a/tool.sh Staged Modified\n"
                                 "c/z.txt <- c/y.txt Staged Renamed\n"
                                 "d/gone.txt Staged Deleted\n"
                                 "e Staged Deleted\n"
                                 "e/f.txt Staged Added\n"
                                 "link Staged TypeChange\n"
                                 "new/n.txt Staged Added\n";
    for (const char* version : {"2", "3", "4"}) {
        SCOPED_TRACE(std::string("index version ") + version);
        repo.git({"update-index", "--index-version", version});
        auto entries = list_status_entries(repo.root());
        ASSERT_TRUE(entries.has_value()) << entries.error().chain();
        EXPECT_EQ(describe_status(*entries), expected);
    }
    // libgit2 reads a case-insensitive repository's index; the answer stays the same.
    ASSERT_NO_FATAL_FAILURE(expect_same_when_case_insensitive(repo, expected));
    repo.git({"config", "core.ignorecase", "false"});
    // A rename with edits needs content similarity.
    repo.git({"mv", "m.txt", "m2.txt"});
    repo.write("m2.txt", std::string(2000, 'm') + "\nmoved and edited a little\n");
    repo.git({"add", "m2.txt"});
    auto entries = list_status_entries(repo.root());
    ASSERT_TRUE(entries.has_value());
    EXPECT_NE(describe_status(*entries).find("m2.txt <- m.txt Staged Renamed\n"), std::string::npos)
        << describe_status(*entries);
}

} // namespace
} // namespace nubex::git
