// Merge-conflict regions: scanned lazily (an edit only marks the scan stale), navigated with
// wrap-around and resolved one by one or all at once.

#include "editor/editor.h"

namespace nubex::editor {

void Editor::update_conflicts() {
    {
        const std::shared_lock lock(conflicts_.lock);
        if (!conflicts_.stale) return;
    }
    ConflictScan scan = scan_conflicts(text());
    auto regions = std::make_shared<const std::vector<ConflictRegion>>(std::move(scan.regions));
    auto kinds = std::make_shared<const std::unordered_map<std::uint64_t, ConflictLineKind>>(
        std::move(scan.line_kinds));
    const std::unique_lock lock(conflicts_.lock);
    if (!conflicts_.stale) return; // another scan finished first
    conflicts_.regions = std::move(regions);
    conflicts_.line_kinds = std::move(kinds);
    conflicts_.marker_lines = scan.marker_lines;
    conflicts_.stale = false;
}

std::shared_ptr<const std::vector<ConflictRegion>> Editor::current_conflict_regions() {
    update_conflicts();
    const std::shared_lock lock(conflicts_.lock);
    return conflicts_.regions;
}

std::shared_ptr<const std::unordered_map<std::uint64_t, ConflictLineKind>>
Editor::conflict_line_kinds() {
    update_conflicts();
    const std::shared_lock lock(conflicts_.lock);
    return conflicts_.line_kinds;
}

bool Editor::has_conflicts() {
    return !current_conflict_regions()->empty();
}

std::optional<Editor::ConflictPosition> Editor::conflict_position() {
    const auto regions = current_conflict_regions();
    const std::uint64_t line = text().char_to_line(std::min(head(), text().len_chars()));
    const auto index = reference_region(*regions, line);
    if (!index) return std::nullopt;
    return ConflictPosition{*index, regions->size(), (*regions)[*index].marker_line};
}

std::optional<std::uint64_t> Editor::conflict_at_row(std::uint64_t row) {
    std::optional<std::uint64_t> line;
    if (projection_) {
        if (row < projection_->row_doc_lines.size()) line = projection_->row_doc_lines[row];
    } else if (row < text().len_lines()) {
        line = row;
    }
    if (!line) return std::nullopt;
    const auto regions = current_conflict_regions();
    for (const auto& r : *regions)
        if (r.marker_line <= *line && *line < r.end_line) return r.marker_line;
    return std::nullopt;
}

void Editor::goto_conflict(bool next) {
    const auto regions = current_conflict_regions();
    if (regions->empty()) return;
    const std::uint64_t line = text().char_to_line(std::min(head(), text().len_chars()));
    const std::size_t reference = *reference_region(*regions, line);
    const std::size_t n = regions->size();
    const std::size_t target =
        next ? (reference + 1) % n : (reference == 0 ? n - 1 : reference - 1);
    move_cursor_to_line((*regions)[target].marker_line);
}

void Editor::go_to_first_conflict() {
    const auto regions = current_conflict_regions();
    if (regions->empty()) return;
    const std::uint64_t first = regions->front().marker_line;
    // A projection still on its way would move the view again: take the line up again then.
    if (recompute_task_.is_pending() || projection_task_.is_pending() ||
        reload_task_.is_pending() || !diff_base_)
        pending_cursor_line_ = first;
    else
        pending_cursor_line_.reset();
    move_cursor_to_line(first);
}

void Editor::resolve_conflict(std::uint64_t marker_line, ConflictChoice choice) {
    resolve_conflict_region(marker_line, choice, false);
}

void Editor::resolve_conflict_region(std::uint64_t marker_line, ConflictChoice choice, bool join) {
    if (read_only_) return;
    const auto regions = current_conflict_regions();
    const auto it = std::find_if(regions->begin(), regions->end(), [&](const ConflictRegion& r) {
        return r.marker_line == marker_line;
    });
    if (it == regions->end()) return;
    const ConflictRegion region = *it;
    const TextReplacement replacement = conflict_resolution(text(), region, choice);
    const std::uint64_t len = text().len_chars();
    const Selection before{std::min(std::min(selection_.start, selection_.end), len),
                           std::min(std::max(selection_.start, selection_.end), len)};
    // The replaced range ends at the start of the line after the region: that line is not
    // edited, so a staged change on it stays staged.
    const auto applied = apply_edit(replacement.start, replacement.end, replacement.text, join,
                                    region.marker_line, region.end_line - 1);
    if (!applied) return;
    {
        const std::unique_lock lock(conflicts_.lock);
        conflicts_.stale = true;
    }
    row_selection_.reset();
    marked_range_.reset();
    selection_reversed_ = false;
    const std::uint64_t cursor =
        std::min(replacement.start + measure(replacement.text).chars, text().len_chars());
    selection_ = {cursor, cursor};
    record_history(before, cursor, applied->group);
    hovered_hunk_key_.reset();
    conflicts_.hovered.reset();
    recompute_diff();
    repaint();
}

void Editor::accept_all_conflicts(ConflictChoice choice) {
    if (read_only_) return;
    std::vector<std::uint64_t> markers;
    for (const auto& r : *current_conflict_regions())
        markers.push_back(r.marker_line);
    std::sort(markers.begin(), markers.end());
    // From the last to the first, so the regions still to do keep their line numbers. The
    // resolutions join one edit group, wherever the regions are: one Undo brings all back.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it)
        resolve_conflict_region(*it, choice, it != markers.rbegin());
}

} // namespace nubex::editor
