/*
 * Turns status entries into the sections and rows of the changed-file list, and gives the words,
 * letters and colours that describe a row. `set_entries` rebuilds the sections, and the row
 * queries then address them by section and row index. These queries go through `entry_at`, which
 * does the bounds check, so a position kept from an earlier fill gives a neutral answer instead of
 * reading past the end. The free functions hold no state and depend on their arguments and the
 * kit's colours.
 */
#include "workspace/git_page/file_list.h"

#include "workspace/git_page/repo_state.h"

namespace nubex::workspace::git_page {

using git::ChangeKind;
using git::StageState;

// Each entry is moved into shared ownership once, and the sections hold further pointers to it.
// Sections without rows are not created, so an empty list has no sections. `active_path` and
// `selected_index` are left as they were, and a kept index may therefore name another row or none
// afterwards.
void GitFileListDelegate::set_entries(std::vector<git::StatusEntry> entries, bool grouped) {
    grouped_ = grouped;
    entries_.clear();
    entries_.reserve(entries.size());
    for (auto& entry : entries)
        entries_.push_back(std::make_shared<const git::StatusEntry>(std::move(entry)));
    sections_.clear();
    if (!grouped) {
        if (!entries_.empty()) sections_.push_back({"", entries_, false});
        return;
    }
    FileListSection staged{"", {}, true};
    FileListSection unstaged{"", {}, false};
    for (const auto& entry : entries_) {
        // Two separate tests rather than an either-or, since a partially staged entry passes both.
        // With one staged, one partially staged and one unstaged entry, the titles read "Staged
        // Changes (2)" and "Changes (2)", and `row_count` gives 4 for 3 entries.
        if (entry->stage != StageState::Unstaged) staged.rows.push_back(entry);
        if (entry->stage != StageState::Staged) unstaged.rows.push_back(entry);
    }
    if (!staged.rows.empty()) {
        staged.title = "Staged Changes (" + std::to_string(staged.rows.size()) + ")";
        sections_.push_back(std::move(staged));
    }
    if (!unstaged.rows.empty()) {
        unstaged.title = "Changes (" + std::to_string(unstaged.rows.size()) + ")";
        sections_.push_back(std::move(unstaged));
    }
}

int GitFileListDelegate::row_count() const {
    int count = 0;
    for (const auto& section : sections_) count += static_cast<int>(section.rows.size());
    return count;
}

// The pointer belongs to the shared entry and is good only while something holds that entry; the
// next `set_entries` drops the list's own references.
const git::StatusEntry* GitFileListDelegate::entry_at(RowPosition position) const {
    if (position.section < 0 || position.section >= static_cast<int>(sections_.size()))
        return nullptr;
    const auto& rows = sections_[static_cast<std::size_t>(position.section)].rows;
    if (position.row < 0 || position.row >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(position.row)].get();
}

// Staged rows come first, so in the grouped list a partially staged file is found at its staged
// row.
std::optional<RowPosition> GitFileListDelegate::position_of(std::string_view path) const {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& rows = sections_[s].rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (paths_equal(rows[r]->path, path))
                return RowPosition{static_cast<int>(s), static_cast<int>(r)};
        }
    }
    return std::nullopt;
}

bool GitFileListDelegate::row_unstages(RowPosition position) const {
    const auto* entry = entry_at(position);
    if (!entry) return false;
    // The index is within range here because `entry_at` returned an entry. The flat list cannot
    // use `is_staged`, which is false for its one section; there a partially staged entry counts
    // as one to unstage.
    if (grouped_) return sections_[static_cast<std::size_t>(position.section)].is_staged;
    return entry->stage != StageState::Unstaged;
}

bool GitFileListDelegate::row_can_discard(RowPosition position) const {
    const auto* entry = entry_at(position);
    // This looks at the entry and not at the section, so a partially staged file answers true from
    // its staged row too.
    return entry && entry->stage != StageState::Staged;
}

git::ChangeKind GitFileListDelegate::row_kind(RowPosition position) const {
    const auto* entry = entry_at(position);
    // A position without a row still needs some kind to return; callers that must tell the
    // difference ask `entry_at`.
    if (!entry) return ChangeKind::Modified;
    if (!grouped_) return entry->kind;
    return git::side_kind(*entry, sections_[static_cast<std::size_t>(position.section)].is_staged);
}

std::optional<std::string> one_side_deleted_text(const git::StatusEntry& entry) {
    if (entry.kind != ChangeKind::Conflicted || !entry.conflict) return std::nullopt;
    switch (*entry.conflict) {
    case git::ConflictSides::DeletedByThem:
        return "Deleted by them and changed by us: keep the file with our changes, or delete it.";
    case git::ConflictSides::DeletedByUs:
        return "Deleted by us and changed by them: keep the file with their changes, or delete it.";
    default:
        return std::nullopt;
    }
}

std::string row_kind_label(const git::StatusEntry& entry, git::ChangeKind kind) {
    std::string label(status_kind_label(kind));
    // The sides are added only when the row is shown as a conflict, so an entry shown as another
    // kind keeps the plain label.
    if (kind == ChangeKind::Conflicted && entry.conflict)
        label += " (" + std::string(git::conflict_sides_words(*entry.conflict)) + ")";
    return label;
}

std::string folder_row_text(std::string_view path) {
    return visible_path(path) + " is a folder that holds a Git repository of its own";
}

// Untracked and conflicted files share "U"; their colour, green against red, and their label tell
// them apart.
std::string_view status_kind_letter(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Added: return "A";
    case ChangeKind::Modified: return "M";
    case ChangeKind::Deleted: return "D";
    case ChangeKind::Renamed: return "R";
    case ChangeKind::TypeChange: return "T";
    case ChangeKind::Untracked:
    case ChangeKind::Conflicted: return "U";
    }
    // Reached only by a value outside the enumerators, as the switch handles each kind by name.
    return "?";
}

std::string_view status_kind_label(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Added: return "Added";
    case ChangeKind::Modified: return "Modified";
    case ChangeKind::Deleted: return "Deleted";
    case ChangeKind::Renamed: return "Renamed";
    case ChangeKind::TypeChange: return "Type changed";
    case ChangeKind::Untracked: return "Untracked";
    case ChangeKind::Conflicted: return "Conflicted";
    }
    return "";
}

kit::Hsla added_color(bool dark) {
    return dark ? kit::hsl_deg(135, 75, 55) : kit::hsl_deg(140, 70, 40);
}

kit::Hsla deleted_color(bool dark) {
    if (dark) return kit::hsl_deg(0, 75, 58);
    // The light theme's danger colour is taken with its alpha forced to 1, so the result is opaque
    // whatever that colour's own alpha is.
    kit::Hsla danger = kit::light_colors().danger;
    danger.a = 1;
    return danger;
}

kit::Hsla warning_color(bool dark) {
    return dark ? kit::hsl_deg(48, 90, 62) : kit::hsl_deg(46, 90, 42);
}

kit::Hsla info_blue() {
    // The kit's default blue at shade 600.
    return kit::hsl_deg(221, 83, 53);
}

kit::Hsla status_kind_color(ChangeKind kind, bool dark) {
    switch (kind) {
    case ChangeKind::Added:
    case ChangeKind::Untracked: return added_color(dark);
    case ChangeKind::Modified: return warning_color(dark);
    case ChangeKind::Deleted:
    case ChangeKind::Conflicted: return deleted_color(dark);
    case ChangeKind::Renamed:
    case ChangeKind::TypeChange: return info_blue();
    }
    return info_blue();
}

kit::Hsla stage_state_color(StageState state, bool dark) {
    // Orange marks a partially staged row; any other state gets the green of added files.
    if (state == StageState::Both) return dark ? kit::hsl_deg(30, 85, 58) : kit::hsl_deg(28, 90, 45);
    return added_color(dark);
}

} // namespace nubex::workspace::git_page
