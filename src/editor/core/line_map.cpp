/*
 * Follows positions of a text into its replacement by way of a line diff computed once, on
 * construction. A lookup finds the nearest change by binary search and either shifts the line or
 * places it inside the replacing block; offsets take the same path before their column is fitted
 * to the new line.
 */
#include "editor/core/line_map.h"

#include "editor/core/boundaries.h"
#include "git/diff.h"

#include <algorithm>

namespace nubex::editor {

namespace {

std::uint64_t document_lines(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

} // namespace

LineMap::LineMap(std::string_view before, std::string_view after)
    : changes_(git::diff::line_diff(git::diff::split_lines(before), git::diff::split_lines(after))),
      after_lines_(document_lines(after)) {}

std::vector<git::diff::LineChange>::const_iterator LineMap::change_at(std::uint64_t line) const {
    // The changes ascend and do not overlap, so their ends ascend too.
    return std::partition_point(
        changes_.begin(), changes_.end(),
        [line](const git::diff::LineChange& c) { return c.before_end <= line; });
}

std::uint64_t LineMap::map_line(std::uint64_t line) const {
    const auto it = change_at(line);
    std::uint64_t mapped = 0;
    if (it != changes_.end() && line >= it->before_start) {
        const std::uint64_t into = line - it->before_start;
        const std::uint64_t length = it->after_end - it->after_start;
        mapped = it->after_start + (length == 0 ? 0 : std::min(into, length - 1));
    } else if (it == changes_.begin()) {
        mapped = line;
    } else {
        const auto& above = *std::prev(it);
        mapped = line - above.before_end + above.after_end;
    }
    // A removal at the end can point past the last line; after_lines_ is at least 1, so this
    // cannot wrap.
    return std::min(mapped, after_lines_ - 1);
}

bool LineMap::kept(std::uint64_t line) const {
    const auto it = change_at(line);
    return it == changes_.end() || line < it->before_start;
}

std::uint64_t LineMap::map_offset(const Rope& before, const Rope& after,
                                  std::uint64_t offset) const {
    const std::uint64_t line = before.char_to_line(offset);
    const std::uint64_t column = std::min(offset, before.len_chars()) - before.line_to_char(line);
    const std::uint64_t to = map_line(line);
    const std::uint64_t start = after.line_to_char(to);
    const std::uint64_t at = start + std::min(column, after.line_len_chars(to));
    // A kept line has the same text, so its old column still fits.
    if (kept(line) || at >= after.len_chars()) return at;
    // The column of a changed line may fall inside a character made of several code points.
    return std::max(start, previous_grapheme_boundary(after, next_grapheme_boundary(after, at)));
}

} // namespace nubex::editor
