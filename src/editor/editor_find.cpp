// The find bar: a literal query searched in the rows that show document lines and in folded
// gaps, stepped through with wrap-around. Matches are offsets into the text they were found in;
// an edit drops them and they are found again once typing pauses (on the pool for large texts),
// and stepping searches again before it selects anything. Stepping to a folded match unfolds it.

#include "editor/editor.h"

#include "editor/cursor_blink.h"

#include <limits>

namespace nubex::editor {

namespace {

std::uint64_t sat_inc(std::uint64_t v) {
    return v == std::numeric_limits<std::uint64_t>::max() ? v : v + 1;
}

// Unchanged lines shown around a match that was folded away.
constexpr std::uint64_t FIND_REVEAL_CONTEXT = 3;

} // namespace

void Editor::open_find() {
    find_.open = true;
    find_.input_made = true;
    if (auto selected = selected_text()) {
        std::string q;
        for (char c : *selected)
            if (c != '\r') q += c;
        q = q.substr(0, q.find('\n'));
        if (!q.empty()) find_.query = std::move(q);
    }
    search_find_matches(false);
    Q_EMIT focus_find_input_requested();
    repaint();
}

void Editor::close_find() {
    if (!find_.open) return;
    find_.open = false;
    find_.query.clear();
    find_.matches.clear();
    find_.current.reset();
    find_.scroll_generation = sat_inc(find_.scroll_generation);
    Q_EMIT focus_text_requested();
    repaint();
}

void Editor::set_find_query_text(std::string_view text) {
    if (!find_.input_made || text == find_.query) return;
    find_.query = std::string(text);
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
    if (find_.matches.empty() && !find_.query.empty())
        find_.matches = search_matches(projection_.get(), text(), find_.query);
    const std::size_t n = find_.matches.size();
    if (n == 0) return;
    select_find_match(find_.current ? (*find_.current + 1) % n : 0, true);
}

void Editor::find_previous() {
    if (find_.matches.empty() && !find_.query.empty())
        find_.matches = search_matches(projection_.get(), text(), find_.query);
    const std::size_t n = find_.matches.size();
    if (n == 0) return;
    select_find_match(find_.current && *find_.current > 0 ? *find_.current - 1 : n - 1, true);
}

void Editor::search_find_matches(bool animate) {
    if (find_.query.empty()) {
        find_.matches.clear();
        find_.current.reset();
        repaint();
        return;
    }
    std::optional<FindMatch> remembered;
    if (find_.current && *find_.current < find_.matches.size())
        remembered = find_.matches[*find_.current];
    find_.matches = search_matches(projection_.get(), text(), find_.query);
    if (find_.matches.empty()) {
        find_.current.reset();
        repaint();
        return;
    }
    std::size_t index = 0;
    if (remembered) {
        const auto it = std::find(find_.matches.begin(), find_.matches.end(), *remembered);
        if (it != find_.matches.end()) index = static_cast<std::size_t>(it - find_.matches.begin());
    }
    select_find_match(index, animate);
}

void Editor::schedule_find_refresh() {
    // Matches found in an older text (or rows) would point at the wrong characters.
    ++find_.generation;
    find_.matches.clear();
    find_.current.reset();
    if (!find_.open || find_.query.empty()) {
        find_task_.cancel();
        return;
    }
    find_task_ = fw::timer(FIND_REFRESH_DELAY).then(this, [this] { refresh_find_matches(); });
}

void Editor::refresh_find_matches() {
    if (!find_.open || find_.query.empty()) return;
    const std::uint64_t generation = ++find_.generation;
    auto search = [projection = projection_, rope = text(), query = find_.query] {
        return search_matches(projection.get(), rope, query);
    };
    if (text().len_chars() < BACKGROUND_FIND_CHARS) return apply_refreshed_matches(search());
    find_task_ = fw::spawn_blocking(std::move(search))
                     .then(this, [this, generation](std::vector<FindMatch> matches) {
                         // A newer edit or query started its own search.
                         if (generation != find_.generation) return;
                         apply_refreshed_matches(std::move(matches));
                     });
}

void Editor::apply_refreshed_matches(std::vector<FindMatch> matches) {
    // The caret stays where the user is typing; only the counter and highlights follow.
    find_.matches = std::move(matches);
    find_.current = match_nearest_caret();
    repaint();
}

std::optional<std::size_t> Editor::match_nearest_caret() const {
    // The match holding the caret (or ending at it, as a selected match does), else the last
    // one before it: Next then goes to the first match at or after the caret.
    const std::uint64_t caret = head();
    std::optional<std::size_t> before;
    for (std::size_t i = 0; i < find_.matches.size(); ++i) {
        const FindMatch& m = find_.matches[i];
        if (m.start < caret && caret <= m.end) return i;
        if (m.end <= caret) before = i;
    }
    return before;
}

void Editor::reveal_folded_match() {
    const std::uint64_t offset = *find_.reveal_offset;
    find_.reveal_offset.reset();
    find_.matches = search_matches(projection_.get(), text(), find_.query);
    const auto it = std::find_if(find_.matches.begin(), find_.matches.end(),
                                 [offset](const FindMatch& m) { return m.start == offset; });
    if (it == find_.matches.end()) {
        find_.current = match_nearest_caret();
        return repaint();
    }
    const auto index = static_cast<std::size_t>(it - find_.matches.begin());
    if (it->fold) {
        find_.current = index; // could not be unfolded; never tried again in a loop
        return repaint();
    }
    select_find_match(index, find_.reveal_animate);
}

void Editor::select_find_match(std::size_t index, bool animate) {
    if (index >= find_.matches.size()) {
        find_.current.reset();
        repaint();
        return;
    }
    const FindMatch m = find_.matches[index];
    if (m.fold && !find_.reveal_offset) {
        // Unfold the lines down to the match (and a little beyond), then select it in the new
        // rows: now when the rows are built here, else when the pool delivers them.
        const std::uint64_t line = text().char_to_line(std::min(m.start, text().len_chars()));
        auto& revealed = expansions_[*m.fold];
        revealed.first = std::max(revealed.first, line - m.fold->first + 1 + FIND_REVEAL_CONTEXT);
        find_.current = index;
        find_.reveal_offset = m.start;
        find_.reveal_animate = animate;
        rebuild_projection();
        return;
    }
    find_.current = index;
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
    const float v = rows_in_view(view_.viewport_height, effective_line_height(view_.line_height));
    const float target = scroll_row_showing(m.row, rows, v);
    if (!animate || std::abs(target - view_.scroll_row) <= 0.01f) {
        view_.scroll_row = target;
        highlight_visible_lines(std::nullopt);
    } else {
        find_.scroll_generation = sat_inc(find_.scroll_generation);
        animate_scroll(target, find_.scroll_generation, true);
    }
    repaint();
}

} // namespace nubex::editor
