#pragma once

// The history sidebar's tree: one row per commit, which expands to the files the commit
// changed. A commit's file list is loaded on demand and kept while the commit stays in the
// history. Plain data; the Git page drives the loads and the view draws the rows.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "git/file_diff.h"
#include "git/history.h"
#include "git/status.h"
#include "kit/tree_item.h"

namespace nubex::workspace::git_page {

// One changed file of a commit.
struct HistoryFileEntry {
    std::string label; // the path, or for a rename "old -> new"
    std::string path;
    std::optional<std::string> old_path; // the path before, for a rename or a copy
    git::CommitFileChangeKind kind = git::CommitFileChangeKind::Modified;

    static HistoryFileEntry from_change(const git::CommitFileChange& change);
    bool operator==(const HistoryFileEntry&) const = default;
};

// The file of a commit shown in the file view.
struct HistoryFile {
    std::string commit_id;
    std::string path;
    bool operator==(const HistoryFile&) const = default;
};

// What a row of the tree stands for.
struct HistoryRow {
    enum class Kind { Commit, File, Hint, Placeholder };
    Kind kind = Kind::Placeholder;
    std::string commit_id;
    HistoryFileEntry file; // File rows only
};

inline constexpr const char* HISTORY_COMMIT_PREFIX = "history-commit:";

// The change kind a commit's file shows with, in the changed-file list's letters and colours:
// a copy and a type change show as a rename.
git::ChangeKind change_kind_of(git::CommitFileChangeKind kind);

class HistoryTreeState {
public:
    // Replaces the commit list. The expansion, file lists and load marks of commits that are
    // no longer listed are dropped; their ids are returned so running loads can be cancelled.
    // Rebuilds the rows.
    std::vector<std::string> set_commits(const std::vector<git::HistoryCommit>& commits);
    const std::vector<git::HistoryCommit>& commits() const { return commits_; }
    const git::HistoryCommit* commit(const std::string& id) const;
    bool has_commit(const std::string& id) const { return commit(id) != nullptr; }

    bool is_expanded(const std::string& id) const { return expanded_.count(id) > 0; }
    void set_expanded(const std::string& id, bool expanded);
    // The loaded files of a commit (empty: it changed none), or null when not loaded.
    const std::vector<HistoryFileEntry>* files(const std::string& id) const;
    // What the commit of `file` did to it; none while the commit's files are not loaded.
    std::optional<git::CommitFileChangeKind> change_of(const HistoryFile& file) const;
    bool is_loading(const std::string& id) const { return loading_.count(id) > 0; }
    bool is_requested(const std::string& id) const { return requested_.count(id) > 0; }
    // True when the files are neither loaded, loading nor asked for.
    bool needs_files(const std::string& id) const;
    void mark_requested(const std::string& id) { requested_.insert(id); }
    void mark_loading(const std::string& id);
    // A load ended, or was dropped before it started: its files, or none when it failed, was
    // cancelled or dropped (back to "Load files...").
    void finish_loading(const std::string& id, std::optional<std::vector<HistoryFileEntry>> files);

    // The tree's rows as the view shows them, rebuilt from the state above.
    const std::vector<kit::TreeItem>& items() const { return items_; }
    const HistoryRow* row(const std::string& row_id) const;
    // Counts rebuilds, so a view rebuilds its widget only when the rows changed.
    std::uint64_t revision() const { return revision_; }
    void rebuild();

    // The selected row, kept across rebuilds while a row with its id exists.
    const std::optional<std::string>& selected_row() const { return selected_; }
    void set_selected_row(std::optional<std::string> id) { selected_ = std::move(id); }

    void clear();

private:
    std::vector<git::HistoryCommit> commits_;
    std::set<std::string> expanded_;
    std::map<std::string, std::vector<HistoryFileEntry>> files_;
    std::set<std::string> loading_;
    std::set<std::string> requested_;
    std::vector<kit::TreeItem> items_;
    std::map<std::string, HistoryRow> rows_;
    std::optional<std::string> selected_;
    std::uint64_t revision_ = 0;
};

} // namespace nubex::workspace::git_page
