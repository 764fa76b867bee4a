/*
 * Checks that a hunk from a line diff can be applied to a string, written as a patch or staged in
 * a repository, and then taken back, with final newlines and CRLF endings kept. The hunk tests
 * build a TextDiff from two strings and pass its hunks on with a direction flag: false leads from
 * the old text to the new one, true leads back. The text tests need strings alone, while the index
 * and work tree tests set up a TestRepo, commit a base and read back what Git holds. Refusals are
 * compared by their exact message, so rewording an error breaks a test here.
 */
#include "fixture.h"
#include "git/diff.h"
#include "git/hunk_apply.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using diff::apply_hunk_to_text;
using testing::TestRepo;

TextDiff diff_of(const std::string& a, const std::string& b) {
    auto d = diff::diff_texts(DiffKind::Full, a, b, "f", false);
    EXPECT_TRUE(d.has_value());
    return *d;
}

// Applies every hunk, last first, so earlier hunks' numbers stay valid.
std::string apply_all(std::string text, const TextDiff& d, bool reverse) {
    // The same order serves the reverse direction, because a hunk changes nothing above its own
    // start.
    for (auto it = d.hunks.rbegin(); it != d.hunks.rend(); ++it) {
        auto r = apply_hunk_to_text(text, *it, reverse);
        // EXPECT is used because gtest's ASSERT macros return without a value and so need a void
        // function. The ternary keeps error() from being called on a result that holds a value.
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
        if (!r) return {};
        text = *r;
    }
    return text;
}

struct Pair {
    const char* name;
    std::string a, b;
};

const Pair ROUND_TRIP_PAIRS[] = {
    {"edit", "a\nb\nc\n", "a\nB\nc\n"},
    {"lost final newline", "a\nb\n", "a\nb"},
    {"gained final newline", "a\nb", "a\nb\n"},
    {"trailing blank line added", "a\n", "a\n\n"},
    {"trailing blank lines removed", "a\n\n\n", "a\n"},
    {"append without newline", "a\n", "a\nb"},
    {"crlf edit", "a\r\nb\r\nc\r\n", "a\r\nX\r\nc\r\nd\r\n"},
    {"crlf lost final newline", "a\r\nb\r\n", "a\r\nb"},
    {"crlf trailing blank line", "a\r\n", "a\r\n\r\n"},
    {"two hunks", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "1\nX\n3\n4\n5\n6\n7\n8\n9\n10\nY\n12"},
};

TEST(ApplyHunkToText, ForwardAndReverseRoundTripForLfAndCrlfTexts) {
    for (const auto& p : ROUND_TRIP_PAIRS) {
        SCOPED_TRACE(p.name);
        const TextDiff d = diff_of(p.a, p.b);
        ASSERT_FALSE(d.hunks.empty());
        EXPECT_EQ(apply_all(p.a, d, false), p.b);
        EXPECT_EQ(apply_all(p.b, d, true), p.a);
    }
}

TEST(ApplyHunkToText, LargeTextsOfFrequentLinesDiffAndRoundTrip) {
    // Only two distinct lines, each far more frequent than the histogram step accepts: the
    // fallback comparison runs with its cost limit and must still give applicable hunks.
    std::string a, b;
    // 7919 leaves remainder 2 when divided by 3, so every third line, from i = 0, is a brace: 6667
    // braces and 13333 blank lines.
    for (int i = 0; i < 20000; ++i) a += (i * 7919 % 3 == 0) ? "}\n" : "\n";
    // Every fifth line is a brace here, 4000 in all. The largest product, 19999 * 104729 =
    // 2094475271, still fits a 32-bit int; raising the loop bound much past 20500 would overflow
    // it.
    for (int i = 0; i < 20000; ++i) b += (i * 104729 % 5 == 0) ? "}\n" : "\n";
    const TextDiff d = diff_of(a, b);
    ASSERT_FALSE(d.hunks.empty());
    EXPECT_EQ(apply_all(a, d, false), b);
    EXPECT_EQ(apply_all(b, d, true), a);
}

TEST(ApplyHunkToText, AddedLineWithoutNewlineAtTheEndLeavesNoFinalLf) {
    const TextDiff d = diff_of("a\n", "a\nb");
    ASSERT_EQ(d.hunks.size(), 1u);
    EXPECT_EQ(*apply_hunk_to_text("a\n", d.hunks[0], false), "a\nb");
}

TEST(ApplyHunkToText, RefusesHunksThatDoNotFitTheText) {
    const TextDiff d = diff_of("a\nb\nc\n", "a\nB\nc\n");
    DiffHunk far = d.hunks[0];
    // The base has three lines, as the final newline does not start a fourth, so a start of 5 must
    // be refused before any line is compared.
    far.old_start = 5;
    auto r = apply_hunk_to_text("a\nb\nc\n", far, false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "hunk start 5 beyond base length 3");

    DiffHunk zero = d.hunks[0];
    zero.old_start = 0;  // treated as 1
    EXPECT_EQ(*apply_hunk_to_text("a\nb\nc\n", zero, false), "a\nB\nc\n");

    r = apply_hunk_to_text("a\nb\"\tq\nc\n", d.hunks[0], false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "remove mismatch at 2: expected \"b\", found \"b\\\"\\tq\"");
    r = apply_hunk_to_text("z\nb\nc\n", d.hunks[0], false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "context mismatch at 1: expected \"a\", found \"z\"");
    r = apply_hunk_to_text("a\n", d.hunks[0], false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "remove line out of range at 2");
}

TEST(HunkPatchText, WritesGitRangesAndTheNoNewlineMarker) {
    const TextDiff one = diff_of("1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nV\n6\n7\n8\n9\n");
    DiffHunk h = one.hunks[0];
    // Only the removed and the added line stay, while old_count and new_count are not touched. The
    // expected "@@ -5 +5 @@" therefore asks for counts taken from the remaining lines, with a
    // count of 1 left out as Git does.
    std::erase_if(h.lines, [](const DiffLine& l) { return l.kind == DiffLineKind::Context; });
    h.old_start = 5;
    h.new_start = 5;
    EXPECT_NE(diff::hunk_patch_text("f", h, false).find("@@ -5 +5 @@\n-5\n+V\n"), std::string::npos);

    const TextDiff lost = diff_of("a\nb\n", "a\nb");
    EXPECT_EQ(diff::hunk_patch_text("d/f", lost.hunks[0], false),
              "diff --git a/d/f b/d/f\n--- a/d/f\n+++ b/d/f\n@@ -1,2 +1,2 @@\n a\n-b\n+b\n"
              "\\ No newline at end of file\n");
    // In reverse the sides swap: the "b" without a newline becomes the removed line, so the marker
    // moves up behind it, and removals still come before additions.
    EXPECT_EQ(diff::hunk_patch_text("d/f", lost.hunks[0], true),
              "diff --git a/d/f b/d/f\n--- a/d/f\n+++ b/d/f\n@@ -1,2 +1,2 @@\n a\n-b\n"
              "\\ No newline at end of file\n+b\n");
    // An empty old side is written as start 0 and count 0, while the new side's single line drops
    // its count.
    const TextDiff fresh = diff_of("", "x\n");
    EXPECT_NE(diff::hunk_patch_text("f", fresh.hunks[0], false).find("@@ -0,0 +1 @@\n+x\n"), std::string::npos);
}

TEST(ApplyHunkAsPatch, StagesAndUnstagesFinalNewlineAndBlankLineChangesInTheIndex) {
    const Pair pairs[] = {{"lost", "a\nb\n", "a\nb"},
                          {"gained", "a\nb", "a\nb\n"},
                          {"blank line", "a\n", "a\n\n"},
                          {"new file content", "", "x\ny\n"},
                          {"edit", "1\n2\n3\n", "1\n2a\n3\n"},
                          {"crlf edit", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n"},
                          {"crlf lost", "a\r\nb\r\n", "a\r\nb"},
                          {"crlf gained", "a\r\nb", "a\r\nb\r\n"},
                          {"crlf blank line", "a\r\n", "a\r\n\r\n"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        TestRepo repo;
        repo.write("dir/f.txt", p.a);
        repo.commit_all("base");
        repo.write("dir/f.txt", p.b);
        const RepoFilePath file{repo.root(), repo.root() + "/dir/f.txt"};
        const TextDiff d = diff_of(p.a, p.b);
        // A single hunk means that applying hunks[0] alone must produce the whole of p.b.
        ASSERT_EQ(d.hunks.size(), 1u);
        auto staged = diff::apply_hunk_as_patch(file, d.hunks[0], false, ApplyLocation::Index);
        ASSERT_TRUE(staged.has_value()) << staged.error().message();
        // The raw output is needed because git() drops the final newline, which is the very byte
        // that several of these pairs change.
        EXPECT_EQ(repo.git_raw({"cat-file", "blob", ":dir/f.txt"}).stdout_bytes, p.b);
        // The index now holds p.b, so the same hunk can be reversed there. The working file is not
        // involved and still holds p.b for the restore below.
        auto unstaged = diff::apply_hunk_as_patch(file, d.hunks[0], true, ApplyLocation::Index);
        ASSERT_TRUE(unstaged.has_value()) << unstaged.error().message();
        EXPECT_EQ(repo.git_raw({"cat-file", "blob", ":dir/f.txt"}).stdout_bytes, p.a);
        // Restoring the working file: the reverse patch on the work tree.
        auto restored = diff::apply_hunk_as_patch(file, d.hunks[0], true, ApplyLocation::Workdir);
        ASSERT_TRUE(restored.has_value()) << restored.error().message();
        EXPECT_EQ(repo.read("dir/f.txt"), p.a);
    }
}

TEST(StageFileContents, KeepsTheEntryModeAndWritesSlashPaths) {
    TestRepo repo;
    repo.write("bin/run.sh", "echo\n");
    // The bit has to be set before the commit, so that the index entry records mode 100755 for the
    // later staging to keep.
    testing::fs::permissions(repo.abs("bin/run.sh"), testing::fs::perms::owner_exec,
                             testing::fs::perm_options::add);
    repo.commit_all("base");

    ASSERT_TRUE(stage_file_contents({repo.root(), repo.root() + "/bin/run.sh"}, "echo hi\n").has_value());
    // This path has neither an index entry nor a file on disk, so there is no mode to take over
    // and the plain 100644 is expected.
    ASSERT_TRUE(stage_file_contents({repo.root(), repo.root() + "/sub/new.txt"}, "new\n").has_value());
    const std::string ls = repo.git({"ls-files", "-s"});
    EXPECT_NE(ls.find("100755"), std::string::npos);
    EXPECT_NE(ls.find("100644"), std::string::npos);
    // `ls-files -s` puts a tab before the path, so matching it too proves that the entry's path
    // starts with "sub/".
    EXPECT_NE(ls.find("\tsub/new.txt"), std::string::npos);
    EXPECT_EQ(repo.git({"cat-file", "blob", ":bin/run.sh"}), "echo hi");
    EXPECT_EQ(repo.read("bin/run.sh"), "echo\n");  // the work tree is untouched

    auto outside = stage_file_contents({repo.root(), "/etc/passwd"}, "x");
    ASSERT_FALSE(outside.has_value());
    EXPECT_EQ(outside.error().message(), "file path /etc/passwd is not inside repo root " + repo.root());
}

} // namespace
} // namespace nubex::git
