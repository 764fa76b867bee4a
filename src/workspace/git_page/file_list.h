#pragma once

// What the changed-file list shows: the status entries as one flat section or as a staged and
// an unstaged section, the highlighted open file and the selected row. The list widget paints
// it; the page fills it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/status.h"
#include "kit/theme.h"

namespace nubex::workspace::git_page {

using SharedEntry = std::shared_ptr<const git::StatusEntry>;

struct FileListSection {
    std::string title; // empty in the flat list
    std::vector<SharedEntry> rows;
    bool is_staged = false;
};

struct RowPosition {
    int section = 0;
    int row = 0;
    bool operator==(const RowPosition&) const = default;
};

class GitFileListDelegate {
public:
    // Replaces the rows. A partially staged entry is one shared value listed in both sections.
    void set_entries(std::vector<git::StatusEntry> entries, bool grouped);

    const std::vector<SharedEntry>& entries() const { return entries_; }
    const std::vector<FileListSection>& sections() const { return sections_; }
    bool grouped() const { return grouped_; }
    int row_count() const;
    const git::StatusEntry* entry_at(RowPosition position) const;
    // The first row (section by section) whose path equals `path`.
    std::optional<RowPosition> position_of(std::string_view path) const;
    // Whether the row's stage button unstages: the section decides in the grouped list, the
    // entry's stage state in the flat one.
    bool row_unstages(RowPosition position) const;
    // The discard button shows while the working tree differs (not fully staged).
    bool row_can_discard(RowPosition position) const;
    // The kind a row shows: in the grouped list its section's side of the entry (a staged
    // deletion of a file still on disk is Deleted among the staged rows and Untracked among the
    // others), in the flat list the entry's.
    git::ChangeKind row_kind(RowPosition position) const;

    std::optional<std::string> active_path;
    std::optional<RowPosition> selected_index;

private:
    std::vector<SharedEntry> entries_;
    std::vector<FileListSection> sections_;
    bool grouped_ = true;
};

// Whether a row stands for a whole folder rather than a file: an untracked folder that holds a
// repository of its own is listed as one row, its path ending in "/". It has no text to show.
inline bool is_folder_row(std::string_view path) { return !path.empty() && path.back() == '/'; }
// What the file view says in place of a folder row's contents.
std::string folder_row_text(std::string_view path);

// For a conflict where one side of the merge deleted the file and the other changed it, what the
// file view says about it ("Deleted by them and changed by us: keep the file with our changes, or
// delete it."); none for any other entry.
std::optional<std::string> one_side_deleted_text(const git::StatusEntry& entry);
// What a row's status letter says about `entry` shown as `kind`: the kind's label, and for a
// conflict which sides changed it, in git status's words ("Conflicted (deleted by them)").
std::string row_kind_label(const git::StatusEntry& entry, git::ChangeKind kind);

// The change kind's letter ("M"), label ("Modified") and colour in the current theme.
std::string_view status_kind_letter(git::ChangeKind kind);
std::string_view status_kind_label(git::ChangeKind kind);
kit::Hsla status_kind_color(git::ChangeKind kind, bool dark);
// The colour of the stage indicator of a staged or partially staged row.
kit::Hsla stage_state_color(git::StageState state, bool dark);
// Green of added files and the ahead badge; red of deleted files and the behind badge; amber
// of conflict warnings; the kit's blue of renames and the detached-HEAD notice.
kit::Hsla added_color(bool dark);
kit::Hsla deleted_color(bool dark);
kit::Hsla warning_color(bool dark);
kit::Hsla info_blue();

} // namespace nubex::workspace::git_page
