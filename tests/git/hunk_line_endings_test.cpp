// A hunk carries the exact bytes of every line, whatever its ending: applied forwards or in
// reverse, as text or as a patch (by libgit2 or by `git apply`), it gives the other text byte
// for byte, and its line counts are Git's.

#include "fixture.h"
#include "git/diff.h"
#include "git/file_diff.h"
#include "git/hunk_apply.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nubex::git {
namespace {

using testing::TestRepo;

// Pairs of texts whose line endings a hunk must keep: each is a small reproducer.
struct EndingPair {
    // Shown through SCOPED_TRACE, so a failure inside a loop tells which pair caused it.
    const char* name;
    std::string old_text;
    std::string new_text;
};

// Git ends a line at LF only, so a CR is ordinary content: "a\rb\rc\r" is one line without a final
// newline, and "a\r\r\n" is a line whose content ends in two CRs. The bytes \xe9 and \xef do not
// form valid UTF-8 here, which catches any step that decodes and re-encodes the text. Pairs with
// an empty side cover hunks that only add or only remove.
const EndingPair LINE_ENDING_PAIRS[] = {
    {"lf", "a\nb\nc\n", "a\nB\nc\n"},
    {"crlf", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n"},
    {"mixed", "a\nb\r\n", "a\nc\r\n"},
    {"lone cr last line", "a\nb\r", "a\nc\r"},
    {"lone cr last line gains lf", "a\nb\r", "a\nb\r\n"},
    {"lf last line loses lf", "a\r\nb\r\n", "a\r\nb"},
    {"cr cr lf", "a\r\r\nb\r\r\n", "a\r\r\nc\r\r\n"},
    {"cr only", "a\rb\rc\r", "a\rB\rc\r"},
    {"crlf to lf", "a\r\nb\r\n", "a\nb\n"},
    {"cr before lf lost on the last line", "x\nb\r\n", "x\nb\n"},
    {"not utf-8", "caf\xe9\r\nna\xefve\n", "caf\xe9\r\nnaive\n"},
    {"one line without lf", "a", "b"},
    {"everything removed", "a\nb\n", ""},
    {"from nothing", "", "a\r\nb"},
    {"two hunks", "1\n2\r\n3\n4\n5\n6\n7\n8\n9\n10\n11\r\n12", "1\nX\r\n3\n4\n5\n6\n7\n8\n9\n10\nY\r\n12\r"},
};

TextDiff diff_of(const std::string& a, const std::string& b) {
    auto d = diff::diff_texts(DiffKind::Full, a, b, "f", false);
    EXPECT_TRUE(d.has_value());
    // A failed diff yields no hunks, so the caller carries on to its own checks and fails there
    // too.
    return d ? *d : TextDiff{};
}

// Applies every hunk, the last first, so that the earlier hunks' line numbers stay valid.
std::string apply_all(std::string text, const TextDiff& d, bool reverse) {
    for (auto it = d.hunks.rbegin(); it != d.hunks.rend(); ++it) {
        auto r = diff::apply_hunk_to_text(text, *it, reverse);
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
        // The marker differs from every text in the table. An empty string would not do, since it
        // is the right result for "everything removed" and for "from nothing" in reverse.
        if (!r) return "<failed>";
        text = *r;
    }
    return text;
}

TEST(HunkLineEndings, ApplyingToTextRoundTripsEveryByte) {
    for (const auto& p : LINE_ENDING_PAIRS) {
        SCOPED_TRACE(p.name);
        const TextDiff d = diff_of(p.old_text, p.new_text);
        ASSERT_FALSE(d.hunks.empty());
        EXPECT_EQ(apply_all(p.old_text, d, false), p.new_text);
        EXPECT_EQ(apply_all(p.new_text, d, true), p.old_text);
    }
}

TEST(HunkLineEndings, PatchesApplyWithGitApplyBothWays) {
    TestRepo repo;
    for (const auto& p : LINE_ENDING_PAIRS) {
        SCOPED_TRACE(p.name);
        const TextDiff d = diff_of(p.old_text, p.new_text);
        for (const bool reverse : {false, true}) {
            // Each direction starts from its own base, so the reverse run does not depend on what
            // the forward run left behind.
            repo.write("f", reverse ? p.new_text : p.old_text);
            for (auto it = d.hunks.rbegin(); it != d.hunks.rend(); ++it) {
                repo.write("hunk.patch", diff::hunk_patch_text("f", *it, reverse));
                // Hunks such as "a" to "b" have no context lines, and `git apply` refuses those
                // unless --unidiff-zero is given. Nothing has to be committed, because without
                // --index it patches the file in the work tree.
                const GitOutput out = repo.git_raw({"apply", "--unidiff-zero", "hunk.patch"});
                EXPECT_EQ(out.exit_code, 0) << out.stderr_bytes;
            }
            EXPECT_EQ(repo.read("f"), reverse ? p.old_text : p.new_text);
        }
    }
}

TEST(HunkLineEndings, StageUnstageAndDiscardOfEveryHunkKeepTheBytes) {
    for (const auto& p : LINE_ENDING_PAIRS) {
        SCOPED_TRACE(p.name);
        TestRepo repo;
        repo.write("dir/f", p.old_text);
        repo.commit_all("base");
        repo.write("dir/f", p.new_text);
        const RepoFilePath file{repo.root(), repo.root() + "/dir/f"};
        // Asks Git anew on each call, so it shows the index as it stands after the latest patch,
        // with its final newline or lack of one intact.
        const auto index_bytes = [&] { return repo.git_raw({"cat-file", "blob", ":dir/f"}).stdout_bytes; };
        // The hunks of the Git page (through libgit2) and of the editor (the line diff).
        auto page = diff::working_tree_diffs(file);
        ASSERT_TRUE(page.has_value()) << page.error().message();
        // Both diffs lead from old_text to new_text, so the second can replay the same steps once
        // the first has brought the index back to old_text.
        for (const TextDiff& d : {page->unstaged, diff_of(p.old_text, p.new_text)}) {
            ASSERT_FALSE(d.hunks.empty());
            for (auto it = d.hunks.rbegin(); it != d.hunks.rend(); ++it) {
                auto staged = diff::apply_hunk_as_patch(file, *it, false, ApplyLocation::Index);
                ASSERT_TRUE(staged.has_value()) << staged.error().message();
            }
            EXPECT_EQ(index_bytes(), p.new_text);
            // Going from first to last works here because the pair with two hunks swaps lines one
            // for one: undoing the upper hunk leaves the lower one's line numbers as they were.
            for (const auto& h : d.hunks) {
                auto unstaged = diff::apply_hunk_as_patch(file, h, true, ApplyLocation::Index);
                ASSERT_TRUE(unstaged.has_value()) << unstaged.error().message();
            }
            EXPECT_EQ(index_bytes(), p.old_text);
        }
        // Until now only the index was patched, so the work tree still holds new_text and these
        // hunks still fit it.
        for (auto it = page->unstaged.hunks.rbegin(); it != page->unstaged.hunks.rend(); ++it) {
            auto discarded = diff::apply_hunk_as_patch(file, *it, true, ApplyLocation::Workdir);
            ASSERT_TRUE(discarded.has_value()) << discarded.error().message();
        }
        EXPECT_EQ(repo.read("dir/f"), p.old_text);
    }
}

// The "@@ -a,b +c,d @@" counts of `git diff` for the two texts, one line per hunk.
std::string git_counts(const TestRepo& repo, const std::string& a, const std::string& b) {
    repo.write("a", a);
    repo.write("b", b);
    // With --no-index Git compares two plain files and exits with 1 when they differ, so the exit
    // code is no sign of failure and is not checked.
    const GitOutput out = repo.git_raw({"diff", "--no-index", "--histogram", "--", "a", "b"});
    std::istringstream in(out.stdout_bytes);
    std::string line, counts;
    while (std::getline(in, line)) {
        // Lines of the texts themselves carry a space, "+" or "-" in front, so none of them can
        // pass for a hunk header.
        if (line.rfind("@@ -", 0) != 0) continue;
        // Git leaves out a count of 1, as in "@@ -1 +1 @@", so the counts start at 1 and change
        // only when a comma is found.
        unsigned long long os = 0, oc = 1, ns = 0, nc = 1;
        // For "@@ -1,2 +1,2 @@" this gives "1,2 +1,2", which is then split at " +". Cutting at the
        // second "@@" also drops any section heading that Git adds after it.
        const std::string ranges = line.substr(4, line.find(" @@", 4) - 4);
        const size_t plus = ranges.find(" +");
        const auto parse = [](const std::string& r, unsigned long long& start, unsigned long long& count) {
            const size_t comma = r.find(',');
            start = std::stoull(r.substr(0, comma));
            if (comma != std::string::npos) count = std::stoull(r.substr(comma + 1));
        };
        parse(ranges.substr(0, plus), os, oc);
        parse(ranges.substr(plus + 2), ns, nc);
        counts += std::to_string(oc) + " " + std::to_string(nc) + "\n";
    }
    return counts;
}

TEST(HunkLineEndings, LineCountsAreGitsWhereTheFinalNewlineChanges) {
    TestRepo repo;
    std::string twenty;
    for (int i = 1; i <= 20; ++i) twenty += std::to_string(i) + "\n";
    const EndingPair cases[] = {
        {"lost", twenty, twenty.substr(0, twenty.size() - 1)},
        {"gained", twenty.substr(0, twenty.size() - 1), twenty},
        {"lost with an edit nearby", twenty, "1\n2\n" + twenty.substr(4, twenty.size() - 13) + "x\n19\n20"},
    };
    std::vector<EndingPair> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(LINE_ENDING_PAIRS), std::end(LINE_ENDING_PAIRS));
    for (const auto& p : all) {
        SCOPED_TRACE(p.name);
        std::string ours;
        for (const auto& h : diff_of(p.old_text, p.new_text).hunks) {
            ours += std::to_string(h.old_count) + " " + std::to_string(h.new_count) + "\n";
        }
        EXPECT_EQ(ours, git_counts(repo, p.old_text, p.new_text));
    }
}

} // namespace
} // namespace nubex::git
