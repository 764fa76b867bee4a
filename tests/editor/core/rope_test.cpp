/*
 * Compares Rope with a plain std::string that serves as the model. char_starts derives character
 * positions from the string's bytes, and expect_matches walks them to check the rope's conversions
 * between bytes, characters, UTF-16 units and lines. Fixed cases cover line ends, clamping and
 * ill-formed input. Random edits and a large text then run through the same comparison.
 */
#include "editor/core/rope.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nubex::editor {
namespace {

// Character offsets of `s`: byte offset of each character, plus the end.
std::vector<std::size_t> char_starts(const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so this needs well-formed
    // text. The closing entry makes the character count size() - 1, and an empty string gives the
    // single entry 0.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
}

// Compares every query of the rope against a plain string.
void expect_matches(const Rope& rope, const std::string& s) {
    ASSERT_EQ(rope.to_string(), s);
    const auto starts = char_starts(s);
    const std::uint64_t chars = starts.size() - 1;
    EXPECT_EQ(rope.len_chars(), chars);
    EXPECT_EQ(rope.len_bytes(), s.size());
    std::uint64_t utf16 = 0, line = 0, line_start = 0;
    std::vector<std::uint64_t> line_starts{0};
    // The loop includes the end position, which is a valid argument for every conversion, and
    // leaves before reading a character there.
    for (std::uint64_t c = 0; c <= chars; ++c) {
        ASSERT_EQ(rope.char_to_byte(c), starts[c]) << c;
        ASSERT_EQ(rope.byte_to_char(starts[c]), c);
        ASSERT_EQ(rope.char_to_utf16(c), utf16);
        ASSERT_EQ(rope.utf16_to_char(utf16), c);
        ASSERT_EQ(rope.char_to_line(c), line) << c;
        if (c == chars) break;
        const auto lead = static_cast<unsigned char>(s[starts[c]]);
        // A lead byte of 0xF0 or more starts a four-byte sequence, which takes a surrogate pair in
        // UTF-16.
        utf16 += lead >= 0xF0 ? 2 : 1;
        if (s[starts[c]] == '\n') {
            ++line;
            line_start = c + 1;
            line_starts.push_back(line_start);
        }
    }
    ASSERT_EQ(rope.len_lines(), line_starts.size());
    for (std::uint64_t l = 0; l < line_starts.size(); ++l) ASSERT_EQ(rope.line_to_char(l), line_starts[l]);
}

TEST(Rope, LinesEndAtLineFeedOnlyAndLeaveCarriageReturnOutOfTheText) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A text has one line more than it has line feeds, so the empty text has one line and "a\n"
    // has two.
    const std::vector<Case> cases = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\n", {"a\rb", ""}},             // a lone CR is text
        {"x\fy\vz\n", {"x\fy\vz", ""}},        // form feed and vertical tab do not break
        {"p\u2028q\u0085r\n", {"p\u2028q\u0085r", ""}},
        {"end\r", {"end\r"}},                  // a CR not followed by LF stays
        {"\r\n\r\n", {"", "", ""}},
    };
    for (const auto& c : cases) {
        const Rope rope(c.text);
        ASSERT_EQ(rope.len_lines(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(rope.line_text(i), c.lines[i]) << c.text << " line " << i;
            EXPECT_EQ(rope.line_len_chars(i), Rope(c.lines[i]).len_chars());
        }
    }
}

TEST(Rope, CountsUtf16UnitsAndClampsInsideSurrogatePairsAndSequences) {
    const Rope rope("a\u00e9\U0001F600b");  // 1 + 2 + 4 + 1 bytes; 1 + 1 + 2 + 1 units
    EXPECT_EQ(rope.len_bytes(), 8u);
    EXPECT_EQ(rope.len_chars(), 4u);
    EXPECT_EQ(rope.len_utf16(), 5u);
    EXPECT_EQ(rope.char_to_utf16(3), 4u);
    EXPECT_EQ(rope.utf16_to_char(2), 2u);
    EXPECT_EQ(rope.utf16_to_char(3), 2u);  // between the halves of the emoji: its start
    EXPECT_EQ(rope.utf16_to_char(4), 3u);
    EXPECT_EQ(rope.utf16_to_char(99), 4u);
    EXPECT_EQ(rope.byte_to_char(2), 1u);   // inside é: its start
    EXPECT_EQ(rope.byte_to_char(5), 2u);   // inside the emoji
    EXPECT_EQ(rope.char_to_byte(99), 8u);
    EXPECT_EQ(rope.char_at(2), U'\U0001F600');
}

TEST(Rope, IllFormedInputIsStoredWithReplacementCharacters) {
    // The literal is split because a hex escape takes in all hex digits that follow it, and "b" is
    // one.
    const Rope rope(std::string("a\xff") + "b");
    EXPECT_EQ(rope.to_string(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(rope.len_chars(), 3u);
}

TEST(Rope, RandomEditsAgreeWithAPlainString) {
    // The fixed seed repeats the same edits on each run, so the step number in a failure message
    // is enough to reproduce it.
    std::mt19937 rng(7);
    const std::vector<std::string> pieces = {"a", "bc\n", "\r\n", "\u00e9", "\U0001F600", "x\u2028y",
                                             std::string(3000, 'q'), "line\nline\nline\n"};
    std::string model;
    Rope rope;
    for (int step = 0; step < 400; ++step) {
        const auto starts = char_starts(model);
        const std::uint64_t chars = starts.size() - 1;
        // About two steps in three insert, so the text tends to grow. An empty text always takes
        // an insertion.
        if (rng() % 3 != 0 || chars == 0) {
            const std::uint64_t at = rng() % (chars + 1);
            const std::string& p = pieces[rng() % pieces.size()];
            model.insert(starts[at], p);
            rope.insert(at, p);
        } else {
            const std::uint64_t a = rng() % (chars + 1);
            // The start may equal the length, which makes an empty removal, and the end is cut to
            // the length because the rope is given valid ranges only.
            const std::uint64_t b = std::min<std::uint64_t>(chars, a + rng() % 2000);
            model.erase(starts[a], starts[b] - starts[a]);
            rope.remove(a, b);
        }
        ASSERT_EQ(rope.to_string(), model) << "step " << step;
    }
    expect_matches(rope, model);
    // A tree that grew deeper with each edit would pass the text checks but fail here.
    EXPECT_LE(rope.depth(), 8);
}

TEST(Rope, CopiesAreSnapshotsUnaffectedByLaterEdits) {
    Rope rope(std::string(100000, 'a') + "\n" + std::string(100000, 'b'));
    const Rope snapshot = rope;
    rope.insert(5, "XYZ\n");
    // The insertion moved the first line feed to 100004, so this range holds only b's. Both line
    // feeds survive, giving three lines.
    rope.remove(150000, 160000);
    EXPECT_EQ(snapshot.len_chars(), 200001u);
    EXPECT_EQ(snapshot.len_lines(), 2u);
    EXPECT_EQ(snapshot.slice_chars(0, 6), "aaaaaa");
    EXPECT_EQ(rope.len_chars(), 200001u + 4 - 10000);
    EXPECT_EQ(rope.len_lines(), 3u);
}

TEST(Rope, LargeTextKeepsEveryQueryConsistent) {
    std::string text;
    // Each line mixes characters of one, two and four bytes and ends in CR LF, so byte, character
    // and UTF-16 offsets drift apart from the first line on.
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " \u00e9\U0001F600\r\n";
    Rope rope(text);
    expect_matches(rope, text);
    EXPECT_EQ(rope.line_text(1234), "line 1234 \u00e9\U0001F600");
}

} // namespace
} // namespace nubex::editor
