/*
 * Checks the diffs of the work tree and of single commits in real repositories that TestRepo
 * makes. Each test writes files through git, asks the diff code about one path, and compares the
 * answer with text written out in the test. The local helpers fetch the three diffs of a path and
 * flatten one into a string, so a mismatch shows the whole diff. Steps within a test build on each
 * other: later expectations depend on what earlier commits left behind.
 */
#include "fixture.h"
#include "git/file_diff.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
using K = DiffLineKind;

// Puts each hunk's header and lines into one string, with the two newline flags as visible tags. A
// diff without hunks gives "". Any kind other than Context and Added is printed as "-".
std::string describe(const TextDiff& d) {
    std::string s;
    for (const auto& h : d.hunks) {
        s += "@@ -" + std::to_string(h.old_start) + "," + std::to_string(h.old_count) + " +" +
             std::to_string(h.new_start) + "," + std::to_string(h.new_count) + "\n";
        for (const auto& l : h.lines) {
            s += (l.kind == K::Context ? " " : l.kind == K::Added ? "+" : "-") + l.text.str();
            if (l.no_newline) s += "[no-nl]";
            if (l.final_newline) s += "[final-nl]";
            s += "\n";
        }
    }
    return s;
}

// An error is recorded as a non-fatal failure and empty diffs come back, so the caller can still
// read all three members.
WorkingTreeDiffs diffs(const TestRepo& repo, const std::string& rel) {
    auto d = diff::working_tree_diffs({repo.root(), repo.root() + "/" + rel});
    EXPECT_TRUE(d.has_value()) << (d ? "" : d.error().message());
    return d ? *d : WorkingTreeDiffs{};
}

TEST(WorkingTreeDiffs, FullUnstagedAndStagedForTypicalFiles) {
    TestRepo repo;
    // Without commits, HEAD is the empty tree.
    repo.write("first.txt", "a\n");
    repo.git({"add", "first.txt"});
    EXPECT_EQ(describe(diffs(repo, "first.txt").staged), "@@ -0,0 +1,1\n+a\n");
    repo.write("tracked.txt", "a\nb\n");
    repo.write("a1.txt", "x\n");
    repo.write("a[1].txt", "y\n");
    repo.commit_all("base");

    repo.write("untracked.txt", "u\n");
    const auto u = diffs(repo, "untracked.txt");
    EXPECT_EQ(describe(u.full), "@@ -0,0 +1,1\n+u\n");
    EXPECT_EQ(describe(u.unstaged), "@@ -0,0 +1,1\n+u\n");
    // Neither HEAD nor the index knows the file, so these two sides agree; the kind must be set
    // even without hunks.
    EXPECT_TRUE(u.staged.hunks.empty());
    EXPECT_EQ(u.staged.kind, DiffKind::Staged);

    repo.write("tracked.txt", "a\nb");
    const auto lost = diffs(repo, "tracked.txt");
    // The text of "b" is unchanged, so it stays a context line. The lost newline is a removed line
    // of its own that the counts leave out: both sides still say 2.
    EXPECT_EQ(describe(lost.full), "@@ -1,2 +1,2\n a\n b\n-[final-nl]\n");
    EXPECT_EQ(describe(lost.unstaged), describe(lost.full));
    EXPECT_TRUE(lost.staged.hunks.empty());

    // Brackets are part of the name, not a pattern.
    repo.write("a1.txt", "x changed\n");
    repo.write("a[1].txt", "y changed\n");
    // Taken as a pattern, a[1].txt would match a1.txt, and its "x" lines would show up here.
    EXPECT_EQ(describe(diffs(repo, "a[1].txt").full), "@@ -1,1 +1,1\n-y\n+y changed\n");
}

TEST(CommitDiffs, ListFilesAndOneFilesPatchAndContent) {
    TestRepo repo;
    repo.write("dir/a.txt", "line one\nline two\nline three\nline four\n");
    // The length is given because the first byte is NUL: without it the string would end up empty.
    repo.write("bin.dat", std::string("\x00\xff\x01", 3));
    const std::string root = repo.commit_all("root");
    auto root_files = list_commit_files(repo.root(), root);
    ASSERT_TRUE(root_files.has_value());
    ASSERT_EQ(root_files->size(), 2u);
    for (const auto& f : *root_files) EXPECT_EQ(f.kind, CommitFileChangeKind::Added);

    repo.git({"mv", "dir/a.txt", "dir/b.txt"});
    repo.write("bin.dat", std::string("\x00\xfe\x02", 3));
    const std::string second = repo.commit_all("move and change");
    auto files = list_commit_files(repo.root(), second);
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(*files, (std::vector<CommitFileChange>{{"bin.dat", std::nullopt, CommitFileChangeKind::Modified},
                                                    {"dir/b.txt", "dir/a.txt", CommitFileChangeKind::Renamed}}));

    // A backslash is a file-name character here, not a separator.
    EXPECT_FALSE(commit_file_diff(repo.root(), second, "dir\\b.txt").has_value());
    auto moved = commit_file_diff(repo.root(), second, "dir/b.txt");
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->change.kind, CommitFileChangeKind::Renamed);
    EXPECT_EQ(moved->text, "line one\nline two\nline three\nline four\n");
    auto binary = commit_file_diff(repo.root(), second, "bin.dat");
    ASSERT_TRUE(binary.has_value());
    EXPECT_EQ(binary->raw_bytes, std::string("\x00\xfe\x02", 3));
    EXPECT_TRUE(binary->text.empty());

    EXPECT_EQ(commit_file_diff(repo.root(), second, "nope.txt").error().message(),
              "commit " + second + " does not change path nope.txt");
    // "zzz" fails while the id is parsed; forty 1s parse well and fail only when the commit is
    // looked up.
    EXPECT_EQ(list_commit_files(repo.root(), "zzz").error().message(), "invalid oid zzz");
    EXPECT_EQ(list_commit_files(repo.root(), std::string(40, '1')).error().message(), "find commit " + std::string(40, '1'));

    repo.write("dir/b.txt", "line one\nline 2\nline three\nline four");
    const std::string third = repo.commit_all("edit");
    auto edit = commit_file_diff(repo.root(), third, "dir/b.txt");
    ASSERT_TRUE(edit.has_value());
    EXPECT_NE(edit->patch.find("-line two\n+line 2\n"), std::string::npos);
    auto parsed = diff::hunks_from_patch(edit->patch);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(describe(parsed->full),
              "@@ -1,4 +1,4\n line one\n-line two\n+line 2\n line three\n line four\n-[final-nl]\n");
    // A patch holds a single comparison, so its hunks land in `full` alone.
    EXPECT_TRUE(parsed->unstaged.hunks.empty());
}

} // namespace
} // namespace nubex::git
