/*
 * Weaves review comment threads into the rows of a projected diff, and translates between text
 * offsets and row positions. layout_rows indexes the rows by new and old line, groups the comments
 * by thread root, finds an anchor row for each thread and rebuilds the projection with enough
 * thread rows below the anchor to cover the thread's height. The remaining functions read a
 * finished projection together with the text. For them a null projection means that row n is
 * document line n.
 */
#include "editor/core/boundaries.h"
#include "editor/core/projection.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace nubex::editor::projection {

namespace {

// Follows the reply links from a comment to its thread's root, at most 64 steps.
std::uint64_t root_of(std::uint64_t id,
                      const std::unordered_map<std::uint64_t, std::optional<std::uint64_t>>& parents) {
    std::uint64_t cur = id;
    // The limit ends the walk when replies form a loop. In a chain of more than 64 links the
    // deepest replies stop partway and get a different root from the rest.
    for (int steps = 0; steps < 64; ++steps) {
        const auto it = parents.find(cur);
        if (it == parents.end()) break;  // a missing id is the root
        if (!it->second || *it->second == cur) break;
        cur = *it->second;
    }
    return cur;
}

// Points into the caller's comment list, which must outlive it. Once grouping is done `comments`
// has at least one entry, and `anchor` is an index into the input rows.
struct Thread {
    std::uint64_t root = 0;
    std::vector<const InlineReviewComment*> comments;  // in list order
    std::optional<std::size_t> anchor;
};

// Login "ann", line label " L12 " and time "2h ago" give "ann L12 2h ago". A blank line label is
// dropped together with its space.
SharedText thread_label(const InlineReviewComment& c) {
    std::string label = c.author_login.str();
    if (c.line_label) {
        const std::string_view trimmed = trim_white_space(c.line_label->str());
        if (!trimmed.empty()) label.append(" ").append(trimmed);
    }
    label.append(" ").append(c.created_label.str());
    return SharedText(std::move(label));
}

std::uint64_t thread_row_count(const Thread& t, const std::set<std::uint64_t>& collapsed,
                               const CommentHeights& heights, float line_height,
                               float comment_line_height) {
    // The short form needs the whole thread collapsed. With one comment still open, the collapsed
    // ones count at their full height too.
    if (!collapsed.empty() &&
        std::all_of(t.comments.begin(), t.comments.end(),
                    [&](const InlineReviewComment* c) { return collapsed.count(c->id) != 0; }))
        return 2;
    // Raising both to at least 1 keeps the division by L below away from zero. D is used for
    // comments that have no entry in `heights`.
    const float L = std::max(line_height, 1.0f);
    const float D = std::max(comment_line_height, 1.0f);
    auto height = [&](const InlineReviewComment* c) {
        const auto it = heights.find(c->id);
        return it == heights.end() ? D : it->second;
    };
    // With L = 20 and two comments of height 20, the frame takes 2 * 20 + 2 + 12 = 54 and the
    // first comment brings it to 74. The second adds 24 + 1 + 10 + 20 + 20 = 75, and 149 / 20 =
    // 7.45 rounds up to 8 rows.
    float h = thread_frame_height(L) + height(t.comments.front());
    for (std::size_t i = 1; i < t.comments.size(); ++i)
        h = ((((h + 24.0f) + 1.0f) + 10.0f) + L) + height(t.comments[i]);
    // The negated test also catches NaN, which must not reach the integer cast below.
    if (!(h > 0.0f)) return 2;
    const float rows = std::ceil(h / L);
    return std::max<std::uint64_t>(2, static_cast<std::uint64_t>(rows));
}

} // namespace

float thread_frame_height(float line_height) {
    return (2.0f * line_height + 2.0f) + 12.0f;
}

// Returns the input unchanged when there are no comments or none of them falls on a shown line.
Projection layout_rows(Projection input, const std::vector<InlineReviewComment>& comments,
                       const std::set<std::uint64_t>& collapsed_comment_ids,
                       const CommentHeights& heights, float line_height, float comment_line_height) {
    if (comments.empty()) return input;
    std::unordered_map<std::uint64_t, std::size_t> new_rows, old_rows;
    // try_emplace keeps the first row found for a line, so a later row with the same line number
    // does not move a comment.
    for (std::size_t i = 0; i < input.rows.size(); ++i) {
        const DisplayRow& row = input.rows[i];
        if (const auto line = row_doc_line(row)) new_rows.try_emplace(*line, i);
        if (const auto* l = std::get_if<LineRow>(&row)) {
            if (l->old_line) old_rows.try_emplace(*l->old_line, i);
        } else if (const auto* p = std::get_if<PairRow>(&row)) {
            old_rows.try_emplace(p->old_line, i);
        } else if (const auto* r = std::get_if<RemovedRow>(&row)) {
            old_rows.try_emplace(r->old_line, i);
        }
    }
    std::unordered_map<std::uint64_t, std::size_t> comment_rows;
    for (const auto& c : comments) {
        const auto& map = is_right_side(c.side) ? new_rows : old_rows;
        const auto it = map.find(c.line);
        if (it != map.end()) comment_rows.emplace(c.id, it->second);
    }
    if (comment_rows.empty()) return input;

    // Filled from the full list before the first root_of call, since a reply may precede its
    // parent and a chain may pass through comments whose lines are not shown.
    std::unordered_map<std::uint64_t, std::optional<std::uint64_t>> parents;
    for (const auto& c : comments) parents.emplace(c.id, c.in_reply_to_id);
    std::vector<Thread> threads;
    std::unordered_map<std::uint64_t, std::size_t> thread_of_root;
    for (const auto& c : comments) {
        const std::uint64_t root = root_of(c.id, parents);
        // threads.size() is the index the new thread gets from the push that follows. Threads
        // therefore stand in the order of their first listed comment.
        auto [it, added] = thread_of_root.try_emplace(root, threads.size());
        if (added) threads.push_back(Thread{root, {}, std::nullopt});
        threads[it->second].comments.push_back(&c);
    }
    std::unordered_map<std::size_t, std::vector<std::size_t>> threads_at;  // row -> threads
    for (std::size_t t = 0; t < threads.size(); ++t) {
        Thread& th = threads[t];
        for (const auto* c : th.comments) {
            // The root's own row wins. When the root is absent or its line is not shown, the first
            // listed comment that has a row supplies the anchor; a thread without any gets no
            // rows.
            if (c->id != th.root) continue;
            const auto it = comment_rows.find(c->id);
            if (it != comment_rows.end()) th.anchor = it->second;
        }
        if (!th.anchor) {
            for (const auto* c : th.comments) {
                const auto it = comment_rows.find(c->id);
                if (it != comment_rows.end()) {
                    th.anchor = it->second;
                    break;
                }
            }
        }
        if (th.anchor) threads_at[*th.anchor].push_back(t);
    }

    std::vector<DisplayRow> rows;
    rows.reserve(input.rows.size() + threads.size() * 4);
    for (std::size_t i = 0; i < input.rows.size(); ++i) {
        rows.push_back(input.rows[i]);  // copied: the anchor is read below
        const auto at = threads_at.find(i);
        if (at == threads_at.end()) continue;
        // Thread rows take the staged flag and hunk key of the row they hang below. Other row
        // types leave them false and empty.
        const DisplayRow& anchor = input.rows[i];
        bool is_change = false, staged = false;
        std::optional<SharedText> key;
        if (const auto* l = std::get_if<LineRow>(&anchor)) {
            is_change = l->status == 1;
            staged = l->staged;
            key = l->hunk_key;
        } else if (const auto* p = std::get_if<PairRow>(&anchor)) {
            is_change = true;
            staged = p->staged;
            key = p->hunk_key;
        } else if (const auto* r = std::get_if<RemovedRow>(&anchor)) {
            is_change = true;
            staged = r->staged;
            key = r->hunk_key;
        }
        for (const std::size_t t : at->second) {
            const Thread& th = threads[t];
            // Falls back to the first listed comment when the root is an id missing from the list.
            const InlineReviewComment* head = th.comments.front();
            for (const auto* c : th.comments)
                if (c->id == th.root) head = c;
            const auto side = static_cast<std::uint8_t>(head->side);
            // The first value is 2 below an unchanged row; below a change it is 0 for a right-side
            // comment and 1 for a left-side one.
            ThreadRow row{static_cast<std::uint8_t>(!is_change ? 2 : is_right_side(head->side) ? 0 : 1),
                          side, staged, true, head->id, key, thread_label(*head)};
            const std::uint64_t n =
                thread_row_count(th, collapsed_comment_ids, heights, line_height, comment_line_height);
            rows.push_back(row);
            // n is at least 2, so a first row with the label is followed by one or more rows that
            // repeat the comment id without label or first flag.
            row.first = false;
            row.label = SharedText();
            for (std::uint64_t k = 1; k < n; ++k) rows.push_back(row);
        }
    }
    // The inserted rows shift those below them, so the input's row indexes no longer fit and the
    // projection is assembled again from the new list.
    return assemble(std::move(rows), input.doc_line_rows.size(), std::move(input.hunks),
                    input.leading_gap, input.trailing_gap);
}

std::optional<DisplayRow> display_row(const Projection* projection, std::uint64_t row,
                                      std::uint64_t line_count) {
    if (projection) {
        if (row >= projection->rows.size()) return std::nullopt;
        return projection->rows[row];
    }
    if (row >= line_count) return std::nullopt;
    return LineRow{2, 2, false, row, std::nullopt, row};
}

std::uint64_t row_len(const Projection* projection, const Rope& text, std::uint64_t row) {
    const auto r = display_row(projection, row, text.len_lines());
    if (!r) return 0;
    // A line number beyond the end of the text counts as an empty row.
    if (const auto line = row_doc_line(*r)) return *line < text.len_lines() ? text.line_len_chars(*line) : 0;
    if (const auto* removed = std::get_if<RemovedRow>(&*r)) return measure(removed->text.str()).chars;
    if (std::holds_alternative<NoNewlineMarkerRow>(*r)) return measure(NO_NEWLINE_TEXT).chars;
    return 0;
}

std::optional<RowPosition> offset_to_row_position(const Projection* projection, const Rope& text,
                                                  std::uint64_t offset) {
    if (text.empty()) return RowPosition{0, 0};
    offset = std::min(offset, text.len_chars());
    const std::uint64_t line = text.char_to_line(offset);
    const std::uint64_t column = offset - text.line_to_char(line);
    if (!projection) return RowPosition{line, column};
    const auto& rows_of = projection->doc_line_rows;
    if (line < rows_of.size() && rows_of[line]) return RowPosition{*rows_of[line], column};
    const auto& visible = projection->visible_doc_lines;
    const auto it = std::lower_bound(visible.begin(), visible.end(), line);
    if (it != visible.begin()) {
        const std::uint64_t above = *std::prev(it);
        if (above < rows_of.size() && rows_of[above]) return RowPosition{*rows_of[above], column};
    }
    // Reached when no visible line above gave a row, as when the hidden lines are at the top.
    const auto below = std::upper_bound(visible.begin(), visible.end(), line);
    if (below != visible.end() && *below < rows_of.size() && rows_of[*below])
        return RowPosition{*rows_of[*below], column};
    return std::nullopt;
}

std::uint64_t row_position_to_offset(const Projection* projection, const Rope& text,
                                     std::uint64_t row, std::uint64_t column) {
    if (text.empty()) return 0;
    std::uint64_t line = row;
    if (projection) {
        const auto& lines = projection->row_doc_lines;
        const std::uint64_t count = lines.size();
        auto at = [&](std::uint64_t r) -> std::optional<std::uint64_t> {
            return r < count ? lines[r] : std::nullopt;
        };
        std::optional<std::uint64_t> found = at(row);
        // Rows past the end have no line; the search really starts at the last row.
        const std::uint64_t first_step = row >= count ? row - count + 1 : 1;
        // Searches outward from a row without a document line, trying the row below before the one
        // above at each distance. With 10 rows and row 14, the first step is 5, which lands on row
        // 9, the last one.
        for (std::uint64_t step = first_step; !found && count > 0; ++step) {
            // Comparing against count - row avoids the overflow that row + step could cause; row <
            // count has to be tested first so that the subtraction does not wrap.
            const bool forward_ok = row < count && step < count - row;
            const bool backward_ok = step <= row;
            if (!forward_ok && !backward_ok) break;
            if (forward_ok) found = at(row + step);
            if (!found && backward_ok) found = at(row - step);
        }
        line = found.value_or(0);
    }
    // Keeps a line number beyond the text on the last line. The column is then cut to the line's
    // length, so the offset never passes the line break.
    line = std::min(line, text.len_lines() - 1);
    const std::uint64_t start = text.line_to_char(line);
    return start + std::min(column, text.line_len_chars(line));
}

} // namespace nubex::editor::projection
