/*
 * Finds grapheme and word boundaries for caret moves, deletions and word selection. Rope functions
 * cut a limited window of text around the position, so their cost does not grow with the
 * document's length, and run ICU break iterators over it. Public positions into ropes and lines
 * count code points, while the work inside is done on UTF-8 byte offsets; byte_of_char and
 * char_count_before convert between the two. Word moves in a rope further split ICU's segments at
 * characters that do not belong to a word, whereas the row functions use the segments whole.
 */
#include "editor/core/boundaries.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nubex::editor {

namespace {

// `start` and `end` are character positions in the rope, so a byte offset in `text` must be
// converted to characters before `start` is added.
struct Window {
    std::string text;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::size_t caret = 0;  // byte offset of the position inside `text`
};

// Stops at the end of `s`, so a count that is too large yields s.size().
std::size_t byte_of_char(std::string_view s, std::uint64_t c) {
    std::size_t i = 0;
    while (c > 0 && i < s.size()) {
        U8_FWD_1(s.data(), i, s.size());
        --c;
    }
    return i;
}

Window extract(const Rope& text, std::uint64_t position, std::uint64_t before, std::uint64_t after) {
    const std::uint64_t len = text.len_chars();
    position = std::min(position, len);
    Window w;
    // Compared before subtracting because the values are unsigned. With position 50, before 100,
    // after 1000 and 2000 characters in the rope, the window is 0 to 1050.
    w.start = position > before ? position - before : 0;
    w.end = std::min(len, position + after);
    w.text = text.slice_chars(w.start, w.end);
    w.caret = byte_of_char(w.text, position - w.start);
    return w;
}

// `at` must lie inside `s`, so callers check the bound first. Malformed UTF-8 reads as U+FFFD.
char32_t decode(std::string_view s, std::size_t at) {
    UChar32 c = 0;
    std::size_t i = at;
    U8_NEXT(s.data(), i, s.size(), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

std::size_t next_char(std::string_view s, std::size_t at) {
    U8_FWD_1(s.data(), at, s.size());
    return at;
}

// `at` must be above 0, since the macro steps back before it looks.
std::size_t prev_char(std::string_view s, std::size_t at) {
    U8_BACK_1(reinterpret_cast<const uint8_t*>(s.data()), 0, at);
    return at;
}

// A combining mark after a word character belongs to its word, so a word move never stops
// between a letter and its accent.
bool is_mark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

bool continues_word(char32_t c);

bool is_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Boundaries (byte offsets) of `s` from an ICU break iterator, with 0 first and the length last.
std::vector<std::size_t> boundaries(std::string_view s, bool words) {
    // Offsets are strictly ascending. Empty text gives just {0}, which forms no segment.
    std::vector<std::size_t> out{0};
    if (!s.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        // Break iterators are costly to create; each thread keeps one of each kind.
        thread_local std::unique_ptr<icu::BreakIterator> word_it(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        // ICU calls do nothing when handed a failed status, so it is reset to keep one failure
        // from blocking the next step.
        status = U_ZERO_ERROR;
        thread_local std::unique_ptr<icu::BreakIterator> char_it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        icu::BreakIterator* it = words ? word_it.get() : char_it.get();
        status = U_ZERO_ERROR;
        // Reading the UTF-8 in place makes ICU report byte offsets into `s`, so no conversion from
        // UTF-16 is needed.
        UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
        // If ICU fails, the result is only 0 and the length, and the whole text is treated as one
        // segment.
        if (it && U_SUCCESS(status)) {
            it->setText(ut, status);
            if (U_SUCCESS(status)) {
                for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
                    const auto off = static_cast<std::size_t>(b);
                    if (off > out.back() && off <= s.size()) out.push_back(off);
                }
            }
            // Detach the iterator from the text before the text goes away.
            UErrorCode reset = U_ZERO_ERROR;
            UText* empty = utext_openUTF8(nullptr, "", 0, &reset);
            it->setText(empty, reset);
            utext_close(empty);
        }
        utext_close(ut);
    }
    if (out.back() != s.size()) out.push_back(s.size());
    return out;
}

struct Segment {
    std::size_t start = 0;
    std::size_t end = 0;
};

bool is_blank(std::string_view s, Segment seg) {
    for (std::size_t i = seg.start; i < seg.end; i = next_char(s, i))
        if (!is_space(decode(s, i))) return false;
    return true;
}

// The non-blank word segments of `s`, in order.
std::vector<Segment> segments(std::string_view s) {
    const auto b = boundaries(s, true);
    std::vector<Segment> out;
    // Written as i + 1 so that a lone boundary gives no pass.
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        const Segment seg{b[i], b[i + 1]};
        if (!is_blank(s, seg)) out.push_back(seg);
    }
    return out;
}

bool is_char_boundary(std::string_view s, std::size_t at) {
    return at == 0 || at >= s.size() || !U8_IS_TRAIL(static_cast<uint8_t>(s[at]));
}

} // namespace

std::vector<std::size_t> word_bound_offsets(std::string_view text) { return boundaries(text, true); }

// Letters, the underscore and Unicode numbers of all three categories. Combining marks are added
// separately by continues_word, because a mark can continue a word but is not a word character by
// category alone.
bool is_word_char(char32_t c) {
    if (c == U'_') return true;
    const auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    const auto cat = u_charType(cp);
    return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) { return is_space(c); }

namespace {
bool continues_word(char32_t c) { return is_word_char(c) || is_mark(c); }
} // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t a = 0;
    while (a < text.size() && is_space(decode(text, a))) a = next_char(text, a);
    std::size_t b = text.size();
    // Stopping at `a` keeps an all-blank text from being walked twice; it yields an empty view.
    while (b > a) {
        const std::size_t p = prev_char(text, b);
        if (!is_space(decode(text, p))) break;
        b = p;
    }
    return text.substr(a, b - a);
}

// An offset inside a character first moves back to its lead byte. In "aé", which takes 3 bytes,
// offset 2 becomes 1 and the count is 1.
std::uint64_t char_count_before(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && U8_IS_TRAIL(static_cast<uint8_t>(text[offset])))
        --offset;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (!U8_IS_TRAIL(static_cast<uint8_t>(text[i]))) ++n;
    return n;
}

std::uint64_t next_grapheme_boundary(const Rope& text, std::uint64_t position) {
    const std::uint64_t len = text.len_chars();
    if (position >= len) return len;
    const Window w = extract(text, position, 4096, 4096);
    const auto b = boundaries(w.text, false);
    // The first boundary strictly after the caret. For "e", U+0301, "x" from position 0 the byte
    // boundaries are 0, 3, 4, so the target is byte 3, which is 2 characters.
    const auto it = std::upper_bound(b.begin(), b.end(), w.caret);
    const std::size_t target = it == b.end() ? w.text.size() : *it;
    return std::min(len, w.start + char_count_before(w.text, target));
}

std::uint64_t previous_grapheme_boundary(const Rope& text, std::uint64_t position) {
    const std::uint64_t len = text.len_chars();
    position = std::min(position, len);
    if (position == 0) return 0;
    const Window w = extract(text, position, 4096, 4096);
    const auto b = boundaries(w.text, false);
    // The boundary just before this one is strictly below the caret, so a position inside a
    // cluster moves to that cluster's start.
    auto it = std::lower_bound(b.begin(), b.end(), w.caret);
    const std::size_t target = it == b.begin() ? 0 : *std::prev(it);
    return w.start + char_count_before(w.text, target);
}

// A character outside words forms a run of its own: in "foo.bar", 0 gives 3 and 3 gives 4. Nothing
// is returned when `from` is past the end or inside a character.
std::optional<std::size_t> word_run_end(std::string_view segment, std::size_t from) {
    if (from >= segment.size() || !is_char_boundary(segment, from)) return std::nullopt;
    if (!is_word_char(decode(segment, from))) return next_char(segment, from);
    std::size_t i = next_char(segment, from);
    while (i < segment.size() && continues_word(decode(segment, i))) i = next_char(segment, i);
    return i;
}

// ICU keeps "foo.bar" as one segment, and word_run_end splits it: repeated calls from 0 stop at 3,
// 4 and 7.
std::uint64_t next_word_end(const Rope& text, std::uint64_t position) {
    const std::uint64_t len = text.len_chars();
    if (position >= len) return len;
    const Window w = extract(text, position, 100, 1000);
    const std::string_view s = w.text;
    for (const Segment& seg : segments(s)) {
        if (seg.end <= w.caret) continue;
        // Offset of the caret within the segment, or 0 when the segment lies wholly ahead and the
        // blanks before it are skipped.
        const std::size_t from = seg.start < w.caret ? w.caret - seg.start : 0;
        const auto end = word_run_end(s.substr(seg.start, seg.end - seg.start), from);
        const std::size_t target = end ? seg.start + *end : seg.end;
        return w.start + char_count_before(s, target);
    }
    // Only blanks lie ahead in the window, so the move goes to its end, at most 1000 characters
    // on.
    return w.end;
}

// In "foo.bar" repeated calls from 7 stop at 4, 3 and 0. From blanks it goes to the start of the
// nearest segment behind, and if there is none, to the window's start, at most 1000 characters
// back.
std::uint64_t previous_word_start(const Rope& text, std::uint64_t position) {
    position = std::min(position, text.len_chars());
    if (position == 0) return 0;
    const Window w = extract(text, position, 1000, 100);
    const std::string_view s = w.text;
    const std::size_t c = w.caret;
    std::optional<std::size_t> last_before;
    for (const Segment& seg : segments(s)) {
        // The segment holds the caret or ends exactly at it.
        if (seg.start < c && seg.end >= c) {
            std::size_t target = prev_char(s, c);
            if (continues_word(decode(s, target))) {
                while (target > seg.start) {
                    const std::size_t p = prev_char(s, target);
                    if (!continues_word(decode(s, p))) break;
                    target = p;
                }
                // A run never starts on a mark without its base.
                while (target < c && is_mark(decode(s, target))) target = next_char(s, target);
                // The run held nothing but marks, so it steps back one character to make sure the
                // caret still moves.
                if (target == c) target = prev_char(s, c);
            }
            return w.start + char_count_before(s, target);
        }
        if (seg.end < c) last_before = seg.start;
        // Segments come in ascending order, so no later one can lie behind the caret.
        if (seg.start >= c) break;
    }
    return last_before ? w.start + char_count_before(s, *last_before) : w.start;
}

// On a word character it grows both ways over the run: index 5 in "foo.bar" gives {4, 7}.
// Otherwise it takes the ICU segment around the index, and on a blank or at the end it returns an
// empty range at the index.
std::pair<std::uint64_t, std::uint64_t> word_range_in_text(std::string_view text,
                                                           std::uint64_t index) {
    const std::uint64_t count = char_count_before(text, text.size());
    index = std::min(index, count);
    const std::size_t off = byte_of_char(text, index);
    if (off < text.size() && continues_word(decode(text, off))) {
        std::size_t a = off;
        while (a > 0) {
            const std::size_t p = prev_char(text, a);
            if (!continues_word(decode(text, p))) break;
            a = p;
        }
        while (a < off && is_mark(decode(text, a))) a = next_char(text, a);
        std::size_t b = off;
        while (b < text.size() && continues_word(decode(text, b))) b = next_char(text, b);
        return {char_count_before(text, a), char_count_before(text, b)};
    }
    for (const Segment& seg : segments(text)) {
        if (seg.start <= off && off < seg.end)
            return {char_count_before(text, seg.start), char_count_before(text, seg.end)};
    }
    return {index, index};
}

// A word reaching past the window of 500 characters on either side is cut at the window's edge.
std::pair<std::uint64_t, std::uint64_t> word_range_at(const Rope& text, std::uint64_t position) {
    const std::uint64_t len = text.len_chars();
    if (position >= len) return {len, len};
    const Window w = extract(text, position, 500, 500);
    const auto [a, b] = word_range_in_text(w.text, position - w.start);
    return {w.start + a, w.start + b};
}

std::uint64_t row_next_word_end(std::string_view line, std::uint64_t index) {
    const std::uint64_t count = char_count_before(line, line.size());
    if (index >= count) return count;
    const std::size_t off = byte_of_char(line, index);
    // The segment is taken whole, so "foo.bar" from 0 gives 7, where next_word_end gives 3.
    for (const Segment& seg : segments(line))
        if (seg.end > off) return char_count_before(line, seg.end);
    return count;
}

// In "foo bar" index 5 lies inside "bar" and gives 4. Index 4 is at the start of "bar", so the
// loop breaks there and returns 0, the start of "foo".
std::uint64_t row_previous_word_start(std::string_view line, std::uint64_t index) {
    if (index == 0) return 0;
    const std::size_t off = byte_of_char(line, index);
    // Stays 0 when no segment starts before the index, so leading blanks lead to the line's start.
    std::size_t last = 0;
    for (const Segment& seg : segments(line)) {
        if (seg.start >= off) break;
        if (seg.end >= off) return char_count_before(line, seg.start);
        last = seg.start;
    }
    return char_count_before(line, last);
}

} // namespace nubex::editor
