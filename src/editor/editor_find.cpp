// The find bar: a literal query searched in the rows that show document lines, stepped through
// with wrap-around. Matches are offsets into the text they were found in; an edit drops them
// (text_did_change), and stepping searches again before it selects anything.

#include "editor/editor.h"

#include "editor/cursor_blink.h"

#include <limits>

namespace nubex::editor {

namespace {

std::uint64_t sat_inc(std::uint64_t v) {
    return v == std::numeric_limits<std::uint64_t>::max() ? v : v + 1;
}

} // namespace

void Editor::open_find() {
    find_open_ = true;
    if (auto selected = selected_text()) {
        std::string q;
        for (char c : *selected)
            if (c != '\r') q += c;
        q = q.substr(0, q.find('\n'));
        if (!q.empty()) find_query_ = std::move(q);
    }
    search_find_matches(false);
    Q_EMIT focus_find_input_requested();
    repaint();
}

void Editor::close_find() {
    if (!find_open_) return;
    find_open_ = false;
    find_query_.clear();
    find_matches_.clear();
    current_match_.reset();
    find_scroll_generation_ = sat_inc(find_scroll_generation_);
    Q_EMIT focus_text_requested();
    repaint();
}

void Editor::on_find_text_changed(std::string_view text) {
    find_query_ = std::string(text);
    search_find_matches(true);
}

void Editor::on_find_enter(bool secondary) {
    if (secondary)
        find_previous();
    else
        find_next();
}

void Editor::find_next() {
    // Matches of an older text were dropped by the edit; find them again in this one.
    if (find_matches_.empty() && !find_query_.empty())
        find_matches_ = search_matches(projection_.get(), text(), find_query_);
    const std::size_t n = find_matches_.size();
    if (n == 0) return;
    select_find_match(current_match_ ? (*current_match_ + 1) % n : 0, true);
}

void Editor::find_previous() {
    if (find_matches_.empty() && !find_query_.empty())
        find_matches_ = search_matches(projection_.get(), text(), find_query_);
    const std::size_t n = find_matches_.size();
    if (n == 0) return;
    select_find_match(current_match_ && *current_match_ > 0 ? *current_match_ - 1 : n - 1, true);
}

void Editor::search_find_matches(bool animate) {
    if (find_query_.empty()) {
        find_matches_.clear();
        current_match_.reset();
        repaint();
        return;
    }
    std::optional<FindMatch> remembered;
    if (current_match_ && *current_match_ < find_matches_.size())
        remembered = find_matches_[*current_match_];
    find_matches_ = search_matches(projection_.get(), text(), find_query_);
    if (find_matches_.empty()) {
        current_match_.reset();
        repaint();
        return;
    }
    std::size_t index = 0;
    if (remembered) {
        const auto it = std::find(find_matches_.begin(), find_matches_.end(), *remembered);
        if (it != find_matches_.end()) index = static_cast<std::size_t>(it - find_matches_.begin());
    }
    select_find_match(index, animate);
}

void Editor::select_find_match(std::size_t index, bool animate) {
    if (index >= find_matches_.size()) {
        current_match_.reset();
        repaint();
        return;
    }
    const FindMatch m = find_matches_[index];
    current_match_ = index;
    const std::uint64_t len = text().len_chars();
    selection_ = {std::min(m.start, len), std::min(m.end, len)};
    selection_reversed_ = false;
    row_selection_.reset();
    preferred_column_ = m.end_column;
    restart_blink();
    const std::uint64_t rows = row_count();
    if (rows == 0) {
        repaint();
        return;
    }
    const float v = rows_in_view(viewport_height_, effective_line_height(line_height_));
    const float target = scroll_row_showing(m.row, rows, v);
    if (!animate || std::abs(target - scroll_row_) <= 0.01f) {
        scroll_row_ = target;
        highlight_visible_lines(std::nullopt);
    } else {
        find_scroll_generation_ = sat_inc(find_scroll_generation_);
        animate_scroll(target, find_scroll_generation_, true);
    }
    repaint();
}

} // namespace nubex::editor
