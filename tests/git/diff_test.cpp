/*
 * Holds the line diff against git's own histogram diff: both results are turned into hunks,
 * printed by describe and compared as text, for a table of small pairs and for generated texts.
 * The remaining tests compare with fixed expectations: line endings at the end of a text, ignored
 * indentation, content keys and line splitting. The hash is compared with the output of the b3sum
 * command, so both git and b3sum must be installed where these tests run.
 */
#include "fixture.h"
#include "git/blake3.h"
#include "git/diff.h"
#include "git/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>

namespace nubex::git {
namespace {

using diff::diff_texts;
using testing::TempDir;
using K = DiffLineKind;

// An old text of nullopt stands for a side that does not exist. A failed diff is recorded as a
// test failure and gives an empty result, so the caller can go on to the next pair.
TextDiff diff_of(const std::optional<std::string>& a, const std::string& b, bool ws = false) {
    auto d = diff_texts(DiffKind::Full, a, b, "file.txt", ws);
    EXPECT_TRUE(d.has_value());
    return d ? *d : TextDiff{};
}

// The flags are printed behind the text in brackets, so two hunks that differ only in a carriage
// return or a missing final newline still compare unequal. The content key is not printed and so
// takes no part in these comparisons.
std::string describe(const DiffHunk& h) {
    std::ostringstream s;
    s << "@@ -" << h.old_start << "," << h.old_count << " +" << h.new_start << "," << h.new_count << "\n";
    for (const auto& l : h.lines) {
        s << (l.kind == K::Context ? ' ' : l.kind == K::Added ? '+' : '-') << l.text.str();
        if (l.cr_count) s << "[cr " << l.cr_count << "]";
        if (l.no_newline) s << "[no-nl]";
        if (l.final_newline) s << "[final-nl]";
        s << "\n";
    }
    return s.str();
}

std::string describe(const std::vector<DiffHunk>& hunks) {
    std::string out;
    for (const auto& h : hunks) out += describe(h);
    return out;
}

// Git's histogram diff of the two texts, read back into hunks. Only the differences in form are
// normalised: an empty side starts at 1, the final-newline pair becomes a context line and a
// final-newline line.
std::vector<DiffHunk> git_histogram(const std::string& a, const std::string& b) {
    TempDir dir;
    testing::write_file(dir.path() / "a", a);
    testing::write_file(dir.path() / "b", b);
    // git diff --no-index exits with 1 when the files differ, so only the running of the command
    // is checked, not its exit code.
    auto out = run_git(dir.str(), {"diff", "--no-index", "--no-color", "--histogram", "-U3", "--", "a", "b"});
    EXPECT_TRUE(out.has_value());
    std::vector<DiffHunk> hunks;
    if (!out) return hunks;
    std::istringstream in(out->stdout_bytes);
    std::string line;
    bool in_hunk = false;
    while (std::getline(in, line)) {
        // Text lines inside a hunk begin with a space, plus, minus or backslash, so a source line
        // that itself starts with "@@ -" cannot be taken for a header.
        if (line.rfind("@@ -", 0) == 0) {
            DiffHunk h;
            unsigned long long os = 0, oc = 1, ns = 0, nc = 1;
            // Takes what lies between "@@ -" and the next " @@": "@@ -3,7 +3,8 @@ int f()" gives
            // "3,7 +3,8". The heading git may add behind it is dropped.
            const std::string ranges = line.substr(4, line.find(" @@", 4) - 4);
            const size_t plus = ranges.find(" +");
            auto parse = [](const std::string& r, unsigned long long& start, unsigned long long& count) {
                const size_t comma = r.find(',');
                start = std::stoull(r.substr(0, comma));
                // Git leaves out a count of one: "5" means start 5, count 1.
                count = comma == std::string::npos ? 1 : std::stoull(r.substr(comma + 1));
            };
            parse(ranges.substr(0, plus), os, oc);
            parse(ranges.substr(plus + 2), ns, nc);
            // For an empty side git writes 0,0, which becomes start 1 here. The counts read above
            // serve only this choice and are not copied into the hunk.
            h.old_start = oc == 0 ? os + 1 : os;
            h.new_start = nc == 0 ? ns + 1 : ns;
            hunks.push_back(h);
            in_hunk = true;
            continue;
        }
        // Skips the file headers before the first hunk. A blank line of the text is not lost, as
        // git still puts its one-character prefix before it.
        if (!in_hunk || line.empty()) continue;
        if (line[0] == '\\') {
            hunks.back().lines.back().no_newline = true;
            continue;
        }
        const K kind = line[0] == '+' ? K::Added : line[0] == '-' ? K::Removed : K::Context;
        // getline took the newline off, so it is put back before make_line sees the text. A
        // carriage return is still there and is counted as for any CRLF line.
        hunks.back().lines.push_back(diff::make_line(line.substr(1) + "\n", kind));
    }
    // Worked out from the whole texts, as a single hunk does not show whether both of them end in
    // a newline.
    const auto change = diff::final_newline_change(a, b);
    for (auto& h : hunks) diff::finish_hunk(h, change);
    return hunks;
}

// Joins the lines with newlines: {"a", "b"} gives "a\nb\n", and "a\nb" when final_lf is false.
std::string lines(std::initializer_list<const char*> ls, bool final_lf = true) {
    std::string s;
    size_t i = 0;
    for (const char* l : ls) {
        s += l;
        if (++i < ls.size() || final_lf) s += '\n';
    }
    return s;
}

TEST(LineDiff, MatchesGitHistogramDiffOnATableOfTextPairs) {
    struct Pair {
        std::string name, a, b;
    };
    // The two gap cases sit on either side of the limit for joining hunks. With three context
    // lines around each change, six unchanged lines between two changes are all context and make
    // one hunk; seven leave a line over and make two.
    std::vector<Pair> pairs = {
        {"one changed line", lines({"a", "b", "c"}), lines({"a", "B", "c"})},
        {"insert at top", lines({"a", "b"}), lines({"x", "a", "b"})},
        {"delete at end", lines({"a", "b", "c", "d"}), lines({"a", "b"})},
        {"empty old", "", lines({"a", "b"})},
        {"empty new", lines({"a", "b"}), ""},
        {"lost final newline", lines({"a", "b"}), lines({"a", "b"}, false)},
        {"gained final newline", lines({"a", "b"}, false), lines({"a", "b"})},
        {"append after unterminated", lines({"a"}), lines({"a", "b"}, false)},
        {"change last unterminated", lines({"a", "b"}, false), lines({"a", "c"}, false)},
        {"crlf to lf", "a\r\nb\r\n", "a\nb\n"},
        {"crlf edit", "a\r\nb\r\nc\r\n", "a\r\nx\r\nc\r\n"},
        {"gap of six", lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
         lines({"1", "X", "3", "4", "5", "6", "7", "8", "Y", "10"})},
        {"gap of seven", lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}),
         lines({"1", "X", "3", "4", "5", "6", "7", "8", "9", "Y", "11"})},
        {"moved block", lines({"a", "b", "c", "d", "e", "f", "g"}), lines({"e", "f", "a", "b", "c", "d", "g"})},
        {"indent heuristic function insert",
         lines({"int a() {", "    return 1;", "}", "", "int c() {", "    return 3;", "}"}),
         lines({"int a() {", "    return 1;", "}", "", "int b() {", "    return 2;", "}", "", "int c() {",
                "    return 3;", "}"})},
        {"slider on blank lines", lines({"if (x) {", "    f();", "}", "", "g();"}),
         lines({"if (x) {", "    f();", "}", "", "if (y) {", "    h();", "}", "", "g();"})},
        {"nested block insert",
         lines({"def f():", "    if a:", "        x()", "    return 1", "", "def g():", "    pass"}),
         lines({"def f():", "    if a:", "        x()", "    if b:", "        y()", "    return 1", "",
                "def g():", "    pass"})},
        {"repeated lines", lines({"x", "y", "x", "y", "x", "z"}), lines({"x", "x", "y", "z", "x", "y"})},
        {"tab indents", lines({"\tif (a) {", "\t\tb();", "\t}", "\tc();"}),
         lines({"\tif (a) {", "\t\tb();", "\t}", "\tif (d) {", "\t\te();", "\t}", "\tc();"})},
        {"whole replacement", lines({"a", "b", "c"}), lines({"x", "y", "z"})},
        {"only blank lines", lines({"", "", ""}), lines({"", "", "", "", ""})},
    };
    // Random edits over a small set of lines give many equal lines, which is where the choice
    // of the common region and the sliding matter most.
    std::mt19937 rng(1234);
    const char* vocab[] = {"{", "}", "", "    x = 1;", "    y = 2;", "return;", "\tz();", "if (a) {", "foo", "bar"};
    // The fixed seed and the plain remainders, in place of the library's distributions, give the
    // same 60 pairs on each run, so a failing name such as "random 17" can be looked into again.
    for (int n = 0; n < 60; ++n) {
        std::vector<std::string> a;
        const int len = static_cast<int>(rng() % 60);
        for (int i = 0; i < len; ++i) a.push_back(vocab[rng() % 10]);
        std::vector<std::string> b = a;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the last line. That is an append for the insertion
            // below, while the erase and the replacement have to skip it.
            const size_t pos = b.empty() ? 0 : rng() % (b.size() + 1);
            switch (rng() % 3) {
            case 0: b.insert(b.begin() + static_cast<long>(pos), vocab[rng() % 10]); break;
            case 1: if (pos < b.size()) b.erase(b.begin() + static_cast<long>(pos)); break;
            default: if (pos < b.size()) b[pos] = vocab[rng() % 10]; break;
            }
        }
        std::string sa, sb;
        for (auto& l : a) sa += l + "\n";
        for (auto& l : b) sb += l + "\n";
        // About one pair in four loses the last newline of its new text; an empty text has none to
        // lose.
        if (rng() % 4 == 0 && !sb.empty()) sb.pop_back();
        pairs.push_back({"random " + std::to_string(n), sa, sb});
    }
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        const TextDiff ours = diff_of(p.a, p.b);
        const auto theirs = git_histogram(p.a, p.b);
        EXPECT_EQ(describe(ours.hunks), describe(theirs));
    }
}

// Longer texts than above, where the common region is picked among many candidates: runs of
// unique lines split by one-line changes at equal, growing and shrinking distances (the choice
// between equally long runs), unique lines among frequent ones, random edits and moved blocks,
// and the line-ending cases at this size.
TEST(LineDiff, MatchesGitHistogramDiffOnLongGeneratedTexts) {
    struct Pair {
        std::string name, a, b;
    };
    const auto unique_line = [](int i) {
        return "    int value_" + std::to_string(i) + " = f(" + std::to_string(i) + ");";
    };
    // `a` has lines 0..n-1; `b` changes the lines `changed` picks and ends lines with `eol`.
    const auto scattered = [&](int n, const std::function<bool(int)>& changed,
                               const std::string& eol = "\n") {
        std::string a, b;
        for (int i = 0; i < n; ++i) {
            a += unique_line(i) + eol;
            // The mark goes before the line ending, so a changed line keeps the same ending as its
            // old version.
            b += unique_line(i) + (changed(i) ? " // changed" : "") + eol;
        }
        return std::pair{a, b};
    };
    std::vector<Pair> pairs;
    const auto add = [&](std::string name, std::pair<std::string, std::string> texts) {
        pairs.push_back({std::move(name), std::move(texts.first), std::move(texts.second)});
    };
    add("every 50th line", scattered(3000, [](int i) { return i % 50 == 7; }));
    add("every 50th line, crlf", scattered(1000, [](int i) { return i % 50 == 7; }, "\r\n"));
    std::vector<int> growing, shrinking;
    // Gives 1, 3, 6, 10 and so on. The last value, 2016, lies past the 2000 lines of the text and
    // changes nothing.
    for (int i = 1, at = 0; at < 2000; ++i) growing.push_back(at += i);
    // Gives 60, 119, 177 and so on up to 1830, one past the last line. Both lists come out
    // ascending, as the binary search below requires.
    for (int i = 60, at = 0; i > 0; --i) shrinking.push_back(at += i);
    const auto in = [](const std::vector<int>& v) {
        return [&v](int i) { return std::binary_search(v.begin(), v.end(), i); };
    };
    add("growing gaps", scattered(2000, in(growing)));
    add("shrinking gaps", scattered(1830, in(shrinking)));
    {
        auto texts = scattered(1500, [](int i) { return i % 37 == 0; });
        // The last line, 1499, is not among the changed ones (1499 is no multiple of 37), so the
        // texts differ there in the final newline alone.
        texts.second.pop_back();
        add("no final newline", texts);
        add("to empty", {texts.first, ""});
        add("from empty", {"", texts.second});
    }
    // Two blocks swap places with a new line between them: the one a line longer stays put,
    // though the shorter one comes first in the new text.
    for (const int shorter : {5, 40}) {
        // For 5, x has five lines and y six. The numbers from 1000 up keep the blocks free of
        // common lines, so y is the longest common run and x shows up as removed and added.
        std::string x, y;
        for (int i = 0; i < shorter; ++i) x += unique_line(i) + "\n";
        for (int i = 0; i <= shorter; ++i) y += unique_line(1000 + i) + "\n";
        add("swapped blocks of " + std::to_string(shorter), {y + x, x + "new\n" + y});
    }
    std::mt19937 rng(32);
    const char* frequent[] = {"", "}", "    return 0;", "{", "    }"};
    for (int n = 0; n < 12; ++n) {
        // Unique lines, some twins and a few frequent lines (half the lines in the first texts).
        std::vector<std::string> a;
        const int len = 300 + static_cast<int>(rng() % 900);
        // Out of eight: four make half of the lines frequent ones in the first eight texts, one
        // makes an eighth in the last four.
        const unsigned frequent_share = n < 8 ? 4 : 1;
        for (int i = 0; i < len; ++i) {
            if (rng() % 8 < frequent_share) {
                a.push_back(frequent[rng() % 5]);
            } else if (!a.empty() && rng() % 8 == 0) {
                a.push_back(a[rng() % a.size()]); // a line seen once before gets a twin
            } else {
                a.push_back(unique_line(i));
            }
        }
        std::vector<std::string> b = a;
        const int edits = 1 + static_cast<int>(rng() % 60);
        for (int e = 0; e < edits; ++e) {
            const size_t pos = rng() % (b.size() + 1);
            switch (rng() % 4) {
            // The numbers from 100000 up are beyond any line of the old text, so this line is new
            // to both.
            case 0: b.insert(b.begin() + static_cast<long>(pos), unique_line(100000 + e)); break;
            case 1: if (pos < b.size()) b.erase(b.begin() + static_cast<long>(pos)); break;
            case 2:
                if (pos < b.size()) b[pos] = rng() % 2 ? frequent[rng() % 5] : b[rng() % b.size()];
                break;
            default: {
                // Moves a block of up to 20 lines.
                const auto from = b.begin() + static_cast<long>(rng() % b.size());
                const auto until = from + std::min<long>(1 + rng() % 20, b.end() - from);
                // The block is copied out first because the erase makes both iterators invalid.
                // The target is then drawn from the shortened text.
                std::vector<std::string> block(from, until);
                b.erase(from, until);
                const size_t to = rng() % (b.size() + 1);
                b.insert(b.begin() + static_cast<long>(to), block.begin(), block.end());
            }
            }
        }
        std::string sa, sb;
        for (auto& l : a) sa += l + "\n";
        for (auto& l : b) sb += l + "\n";
        pairs.push_back({"random " + std::to_string(n), sa, sb});
    }
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(describe(diff_of(p.a, p.b).hunks), describe(git_histogram(p.a, p.b)));
    }
}

TEST(LineDiff, FinalNewlineAndEmptySideCases) {
    struct Case {
        std::string name;
        std::optional<std::string> a;
        std::string b;
        std::string expected;
    };
    // A final newline alone shows as an extra line without text, which the counts in the header
    // leave out: "lost" stays at 2 and 2. In "append" the unterminated line is itself new, so it
    // carries the no-nl mark instead.
    const Case cases[] = {
        {"identical", lines({"a"}), lines({"a"}), ""},
        {"absent old", std::nullopt, lines({"a", "b"}), "@@ -1,0 +1,2\n+a\n+b\n"},
        {"lost", lines({"a", "b"}), lines({"a", "b"}, false), "@@ -1,2 +1,2\n a\n b\n-[final-nl]\n"},
        {"gained", lines({"a", "b"}, false), lines({"a", "b"}), "@@ -1,2 +1,2\n a\n b\n+[final-nl]\n"},
        {"append", lines({"a"}), lines({"a", "b"}, false), "@@ -1,1 +1,2\n a\n+b[no-nl]\n"},
        {"trailing blank line", lines({"a"}), lines({"a", ""}), "@@ -1,1 +1,2\n a\n+\n"},
        {"crlf vs lf", "a\r\nb\r\n", "a\nb\n", "@@ -1,2 +1,2\n-a[cr 1]\n-b[cr 1]\n+a\n+b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(diff_of(c.a, c.b).hunks), c.expected);
    }
}

TEST(LineDiff, IgnoreWhitespaceIgnoresOnlyIndentationAndShowsSourceTexts) {
    EXPECT_TRUE(diff_of(lines({"if x:", "  a", "  b"}), lines({"if x:", "\ta", "        b"}), true).hunks.empty());
    // The last line differs only in indentation and becomes context, shown with the text of the
    // old side: "y", not "    y".
    const TextDiff d = diff_of(lines({"x", "  a", "y"}), lines({"x", "\tb", "    y"}), true);
    EXPECT_EQ(describe(d.hunks), "@@ -1,3 +1,3\n x\n-  a\n+\tb\n y\n");
    // Trailing blanks still count.
    EXPECT_EQ(diff_of(lines({"a"}), lines({"a "}), true).hunks.size(), 1u);
}

TEST(LineDiff, ContentKeysAreStableAndDependOnNumbersAndLines) {
    const TextDiff a = diff_of(lines({"a", "b"}), lines({"a", "c"}));
    const TextDiff b = diff_of(lines({"a", "b"}), lines({"a", "c"}));
    // One more line in front turns the ranges from 1,2,1,2 into 1,3,1,3 and adds a context line,
    // so the same edit gets another key.
    const TextDiff c = diff_of(lines({"z", "a", "b"}), lines({"z", "a", "c"}));
    ASSERT_EQ(a.hunks.size(), 1u);
    EXPECT_EQ(a.hunks[0].content_key.size(), 64u);
    EXPECT_EQ(a.hunks[0].content_key, b.hunks[0].content_key);
    EXPECT_NE(a.hunks[0].content_key, c.hunks[0].content_key);
    // Spells out what is hashed: the four numbers of the ranges, then each line with its sign.
    // Changing this form changes the key of every hunk.
    EXPECT_EQ(a.hunks[0].content_key, blake3_hex("1,2,1,2\n a\n-b\n+c\n"));
    EXPECT_EQ(a.with_kind(DiffKind::Staged).kind, DiffKind::Staged);
}

TEST(SplitLines, KeepsTerminatorsAndDropsTheEmptyTail) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(diff::split_lines(""), V{});
    EXPECT_EQ(diff::split_lines("a\nb"), (V{"a\n", "b"}));
    EXPECT_EQ(diff::split_lines("a\r\nb\n"), (V{"a\r\n", "b\n"}));
    EXPECT_EQ(diff::split_lines("\n"), (V{"\n"}));
}

TEST(Blake3, MatchesTheB3sumCommand) {
    TempDir dir;
    // Lengths just below, at and just above the 64-byte block and the 1024-byte chunk of BLAKE3,
    // then one byte more than several whole numbers of chunks: 31745 is 31 * 1024 + 1.
    for (size_t len : {0, 1, 63, 64, 65, 1023, 1024, 1025, 2048, 2049, 3072, 3073, 4097, 8193, 31745, 100000}) {
        SCOPED_TRACE(len);
        std::string data(len, '\0');
        // The pattern repeats after 251 bytes, which shares no factor with 64 or 1024, so
        // neighbouring blocks differ and mixing them up would change the hash.
        for (size_t i = 0; i < len; ++i) data[i] = static_cast<char>(i % 251);
        testing::write_file(dir.path() / "in", data);
        std::string cmd = "b3sum --no-names '" + (dir.path() / "in").string() + "'";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[128] = {};
        // popen starts a shell and succeeds even if b3sum is not installed; the missing output is
        // noticed here.
        ASSERT_NE(std::fgets(buf, sizeof buf, p), nullptr);
        ::pclose(p);
        std::string expected(buf);
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        EXPECT_EQ(blake3_hex(data), expected);
        // Feeding the same bytes in odd pieces gives the same hash.
        Blake3 h;
        // Pieces of 77 bytes keep straddling the block limits, and substr cuts the last one short.
        // With length 0 the loop does not run, so finalize is also tried without an update.
        for (size_t i = 0; i < len; i += 77) h.update(std::string_view(data).substr(i, 77));
        EXPECT_EQ(h.finalize(), blake3(data));
    }
}

} // namespace
} // namespace nubex::git
