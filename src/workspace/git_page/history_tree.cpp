/*
 * Keeps the state behind a tree of commits and their changed files, and turns it into rows for a
 * view. The commit list, the expansion, the file lists and the loading marks are the source;
 * rebuild derives from them the tree items and a map from row id to meaning, then raises the
 * revision. A commit's files pass from requested to loading to loaded through mark_requested,
 * mark_loading and finish_loading. Those three leave the rows alone, so a caller has to run
 * rebuild before the change can be seen.
 */
#include "workspace/git_page/history_tree.h"

#include <algorithm>

#include "workspace/git_page/repo_state.h"

namespace nubex::workspace::git_page {

HistoryFileEntry HistoryFileEntry::from_change(const git::CommitFileChange& change) {
    HistoryFileEntry entry;
    entry.path = change.path;
    entry.old_path = change.old_path;
    entry.label = change.old_path ? *change.old_path + " -> " + change.path : change.path;
    entry.kind = change.kind;
    return entry;
}

git::ChangeKind change_kind_of(git::CommitFileChangeKind kind) {
    switch (kind) {
    case git::CommitFileChangeKind::Added: return git::ChangeKind::Added;
    case git::CommitFileChangeKind::Deleted: return git::ChangeKind::Deleted;
    case git::CommitFileChangeKind::Modified: return git::ChangeKind::Modified;
    case git::CommitFileChangeKind::Renamed:
    case git::CommitFileChangeKind::Copied:
    case git::CommitFileChangeKind::TypeChange: return git::ChangeKind::Renamed;
    case git::CommitFileChangeKind::Conflicted: return git::ChangeKind::Conflicted;
    }
    // Reached by a kind that no case above names; it shows as a plain modification.
    return git::ChangeKind::Modified;
}

// The result also names commits that were merely expanded or had loaded files, so an id in it does
// not prove that a load was running.
std::vector<std::string> HistoryTreeState::set_commits(const std::vector<git::HistoryCommit>& commits) {
    commits_ = commits;
    std::set<std::string> ids;
    for (const auto& c : commits_) ids.insert(c.id);
    std::vector<std::string> dropped;
    const auto prune_set = [&](std::set<std::string>& set) {
        for (auto it = set.begin(); it != set.end();) {
            if (ids.count(*it)) {
                ++it;
            } else {
                dropped.push_back(*it);
                it = set.erase(it);
            }
        }
    };
    prune_set(expanded_);
    prune_set(loading_);
    prune_set(requested_);
    for (auto it = files_.begin(); it != files_.end();) {
        if (ids.count(it->first)) {
            ++it;
        } else {
            dropped.push_back(it->first);
            it = files_.erase(it);
        }
    }
    // One id can be dropped from several containers, for example when an expanded commit was still
    // loading; sorting puts the repeats side by side for unique to remove.
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    rebuild();
    return dropped;
}

const git::HistoryCommit* HistoryTreeState::commit(const std::string& id) const {
    for (const auto& c : commits_)
        if (c.id == id) return &c;
    return nullptr;
}

void HistoryTreeState::set_expanded(const std::string& id, bool expanded) {
    if (expanded) {
        expanded_.insert(id);
    } else {
        expanded_.erase(id);
    }
    // Updates the existing item in place, so the revision stays the same and a view that compares
    // revisions does not reload its rows. A selected file under a commit collapsed here stays
    // selected until the next rebuild drops it.
    for (auto& item : items_)
        if (item.id == HISTORY_COMMIT_PREFIX + id) item.expanded = expanded;
}

const std::vector<HistoryFileEntry>* HistoryTreeState::files(const std::string& id) const {
    const auto it = files_.find(id);
    return it == files_.end() ? nullptr : &it->second;
}

std::optional<git::CommitFileChangeKind> HistoryTreeState::change_of(const HistoryFile& file) const {
    if (const auto* changed = files(file.commit_id)) {
        for (const auto& entry : *changed)
            if (paths_equal(entry.path, file.path)) return entry.kind;
    }
    return std::nullopt;
}

bool HistoryTreeState::needs_files(const std::string& id) const {
    // A stored empty list counts as loaded, so a commit that changed nothing is not asked for
    // again.
    return !files_.count(id) && !loading_.count(id) && !requested_.count(id);
}

void HistoryTreeState::mark_loading(const std::string& id) {
    requested_.erase(id);
    loading_.insert(id);
}

void HistoryTreeState::finish_loading(const std::string& id, std::optional<std::vector<HistoryFileEntry>> files) {
    // Also a load dropped before it started: its request ends with it, so it can be asked again.
    requested_.erase(id);
    loading_.erase(id);
    if (files) {
        files_[id] = std::move(*files);
    } else {
        // Without a result, a list loaded earlier goes too, and needs_files is true again for this
        // commit.
        files_.erase(id);
    }
}

const HistoryRow* HistoryTreeState::row(const std::string& row_id) const {
    const auto it = rows_.find(row_id);
    return it == rows_.end() ? nullptr : &it->second;
}

void HistoryTreeState::rebuild() {
    std::vector<kit::TreeItem> items;
    std::map<std::string, HistoryRow> rows;
    items.reserve(commits_.size());
    const auto placeholder = [&](std::string row_id, std::string label) {
        // The map entry is written first because the next line moves row_id away.
        rows[row_id] = HistoryRow{HistoryRow::Kind::Placeholder, {}, {}};
        return kit::TreeItem{std::move(row_id), std::move(label), {}, false};
    };
    for (const auto& c : commits_) {
        kit::TreeItem item;
        item.id = HISTORY_COMMIT_PREFIX + c.id;
        item.label = c.summary;
        item.expanded = expanded_.count(c.id) > 0;
        rows[item.id] = HistoryRow{HistoryRow::Kind::Commit, c.id, {}};
        const auto files = files_.find(c.id);
        // Loading is tested before the stored list, so a reload shows its loading row even while
        // an older list is kept. A commit that is merely requested looks no different from one
        // that is not.
        if (loading_.count(c.id)) {
            item.children.push_back(placeholder("history-loading:" + c.id, "Loading files..."));
        } else if (files != files_.end() && !files->second.empty()) {
            item.children.reserve(files->second.size());
            for (std::size_t n = 0; n < files->second.size(); ++n) {
                const auto& entry = files->second[n];
                // The id holds the position, not the path: the second file of commit abc is
                // "history-file:abc:1". If a commit's list is replaced, the selection therefore
                // stays with the position.
                std::string row_id = "history-file:" + c.id + ":" + std::to_string(n);
                rows[row_id] = HistoryRow{HistoryRow::Kind::File, c.id, entry};
                item.children.push_back(kit::TreeItem{std::move(row_id), entry.label, {}, false});
            }
        } else if (files != files_.end()) {
            item.children.push_back(placeholder("history-empty:" + c.id, "No files changed"));
        } else {
            std::string row_id = "history-hint:" + c.id;
            rows[row_id] = HistoryRow{HistoryRow::Kind::Hint, c.id, {}};
            item.children.push_back(kit::TreeItem{std::move(row_id), "Load files...", {}, false});
        }
        items.push_back(std::move(item));
    }
    items_ = std::move(items);
    rows_ = std::move(rows);
    // A selected row whose id is gone is no longer selected; a collapsed commit's child counts
    // as gone too, since the tree cannot show it.
    if (selected_) {
        const bool visible = std::any_of(items_.begin(), items_.end(), [&](const kit::TreeItem& item) {
            if (item.id == *selected_) return true;
            return item.expanded && std::any_of(item.children.begin(), item.children.end(),
                                                [&](const kit::TreeItem& child) { return child.id == *selected_; });
        });
        if (!visible) selected_.reset();
    }
    ++revision_;
}

void HistoryTreeState::clear() {
    commits_.clear();
    expanded_.clear();
    files_.clear();
    loading_.clear();
    requested_.clear();
    selected_.reset();
    // Rebuilding from the empty state raises the revision instead of resetting it, so a view sees
    // that its rows are out of date.
    rebuild();
}

} // namespace nubex::workspace::git_page
