/*
 * Finds the byte ranges that differ between two lines by comparing their tokens. changed_ranges
 * turns away equal and oversized input, then runs diff_tokens without white space and, if that
 * finds nothing, again with it. diff_tokens cuts both texts with tokenize_for_diff, finds a
 * longest common subsequence and passes the ranges of the leftover tokens through
 * normalize_ranges. Offsets are bytes into the text passed in.
 */
#include "editor/core/emphasis.h"

#include "editor/core/boundaries.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace nubex::editor {

namespace {

enum class CharClass { Lower, Upper, Numeric, Underscore, Other };

// ASCII is decided by plain comparisons, the rest by ICU properties. Letters without case, such as
// Hebrew ones, end up as Other.
CharClass classify(UChar32 c) {
    if (c == '_') return CharClass::Underscore;
    if (c < 0x80) {
        if (c >= 'a' && c <= 'z') return CharClass::Lower;
        if (c >= 'A' && c <= 'Z') return CharClass::Upper;
        if (c >= '0' && c <= '9') return CharClass::Numeric;
        return CharClass::Other;
    }
    if (u_islower(c)) return CharClass::Lower;
    if (u_isupper(c)) return CharClass::Upper;
    if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) return CharClass::Numeric;
    return CharClass::Other;
}

struct Char {
    std::size_t at = 0;
    CharClass cls = CharClass::Other;
};

std::vector<Char> chars_of(std::string_view s, std::size_t from, std::size_t to) {
    std::vector<Char> out;
    std::size_t i = from;
    while (i < to) {
        const std::size_t at = i;
        UChar32 c = 0;
        // U8_NEXT moves i past the sequence and yields a negative value for malformed UTF-8.
        // Mapping that to U+FFFD gives class Other, so damaged bytes still belong to a token.
        U8_NEXT(s.data(), i, to, c);
        out.push_back({at, classify(c < 0 ? 0xFFFD : c)});
    }
    return out;
}

bool is_blank(std::string_view segment) {
    std::size_t i = 0;
    while (i < segment.size()) {
        UChar32 c = 0;
        U8_NEXT(segment.data(), i, segment.size(), c);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) return false;
    }
    return true;
}

// Decides whether a token ends between p and c, where after is the class following c. Each
// underscore stands alone, so "__" makes two tokens. In "HTTPResponse" the pair P, R is split
// because a lower-case e follows, while T, P is not.
bool splits(CharClass p, CharClass c, std::optional<CharClass> after) {
    if (p == CharClass::Underscore) return true;
    if (c == CharClass::Numeric) return p != CharClass::Numeric;
    if (c == CharClass::Underscore || p == CharClass::Numeric) return true;
    if (c == CharClass::Upper && p == CharClass::Lower) return true;
    return c == CharClass::Upper && p == CharClass::Upper && after == CharClass::Lower;
}

} // namespace

std::vector<DiffToken> tokenize_for_diff(std::string_view text, bool keep_whitespace) {
    std::vector<DiffToken> out;
    const auto bounds = word_bound_offsets(text);
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        const std::size_t start = bounds[b], end = bounds[b + 1];
        if (start >= end) continue;
        if (!keep_whitespace && is_blank(text.substr(start, end - start))) continue;
        const auto chars = chars_of(text, start, end);
        std::size_t piece = start;
        for (std::size_t k = 1; k < chars.size(); ++k) {
            // Stays empty at the segment's last character, so a run of capitals ending the segment
            // is kept whole.
            std::optional<CharClass> after;
            if (k + 1 < chars.size()) after = chars[k + 1].cls;
            if (!splits(chars[k - 1].cls, chars[k].cls, after)) continue;
            out.push_back(
                {std::string(text.substr(piece, chars[k].at - piece)), piece, chars[k].at});
            piece = chars[k].at;
        }
        out.push_back({std::string(text.substr(piece, end - piece)), piece, end});
    }
    return out;
}

ByteRanges normalize_ranges(ByteRanges ranges) {
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    ByteRanges out;
    for (const auto& r : ranges) {
        // Sorting makes the last merged range the one to compare with. The max keeps an enclosing
        // range: {0,9} and {2,4} give {0,9}.
        if (!out.empty() && out.back().second >= r.first) {
            out.back().second = std::max(out.back().second, r.second);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

std::pair<ByteRanges, ByteRanges> diff_tokens(std::string_view old_text, std::string_view new_text,
                                              bool keep_whitespace) {
    const auto a = tokenize_for_diff(old_text, keep_whitespace);
    const auto b = tokenize_for_diff(new_text, keep_whitespace);
    if (a.empty() && b.empty()) return {};
    // Tokens become small integers so the quadratic loop compares numbers, not strings; a
    // token holds at least one byte, so the counts stay below 2^16 under the size cap.
    std::unordered_map<std::string_view, std::uint32_t> ids;
    // Both sides share one map, so equal text gets the same number on either side. The keys are
    // views into the strings of a and b, which must stay in place meanwhile.
    auto ids_of = [&](const std::vector<DiffToken>& tokens) {
        std::vector<std::uint32_t> out;
        out.reserve(tokens.size());
        for (const auto& t : tokens)
            out.push_back(
                ids.try_emplace(t.text, static_cast<std::uint32_t>(ids.size())).first->second);
        return out;
    };
    const auto ia = ids_of(a), ib = ids_of(b);
    const std::size_t n = a.size(), m = b.size();
    // Entry (i, j) is the longest common subsequence length of the first i old and first j new
    // tokens. Row 0 and column 0 stay zero as the base case.
    std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return table[i * (m + 1) + j];
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t* prev = &table[i * (m + 1)];
        std::uint32_t* row = &table[(i + 1) * (m + 1)];
        for (std::size_t j = 0; j < m; ++j)
            row[j + 1] = ia[i] == ib[j] ? prev[j] + 1 : std::max(prev[j + 1], row[j]);
    }
    std::vector<bool> common_a(n, false), common_b(m, false);
    std::size_t i = n, j = m;
    // Walks back to pick one subsequence. On a tie the old token is dropped: for a, b against b, a
    // it skips the old b and matches a, so b is reported on both sides. Tokens left when one side
    // runs out count as changed.
    while (i > 0 && j > 0) {
        if (ia[i - 1] == ib[j - 1]) {
            common_a[--i] = true;
            common_b[--j] = true;
        } else if (at(i - 1, j) < at(i, j - 1)) {
            --j;
        } else {
            --i;
        }
    }
    ByteRanges old_ranges, new_ranges;
    for (std::size_t k = 0; k < n; ++k)
        if (!common_a[k]) old_ranges.emplace_back(a[k].start, a[k].end);
    for (std::size_t k = 0; k < m; ++k)
        if (!common_b[k]) new_ranges.emplace_back(b[k].start, b[k].end);
    return {normalize_ranges(std::move(old_ranges)), normalize_ranges(std::move(new_ranges))};
}

std::pair<ByteRanges, ByteRanges> changed_ranges(std::string_view old_text,
                                                 std::string_view new_text) {
    if (old_text == new_text) return {};
    // The first test rules out an old text above the cap, so the subtraction in the second cannot
    // wrap.
    if (old_text.size() > EMPHASIS_MAX_BYTES ||
        new_text.size() > EMPHASIS_MAX_BYTES - old_text.size())
        return {};
    auto r = diff_tokens(old_text, new_text, false);
    if (!r.first.empty() || !r.second.empty()) return r;
    return diff_tokens(old_text, new_text, true);
}

} // namespace nubex::editor
