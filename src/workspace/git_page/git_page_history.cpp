// The Git page's history tree: following the loaded commit list, each commit's changed files
// loaded on demand, the selection, and opening a commit's file.

#include "workspace/git_page/git_page.h"

#include "framework/executor.h"
#include "git/file_diff.h"

#include <QPointer>

namespace nubex::workspace::git_page {

namespace {

bool same_rows(const std::vector<git::HistoryCommit>& a, const std::vector<git::HistoryCommit>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.summary == y.summary && x.author == y.author && x.labels == y.labels;
    });
}

} // namespace

// Runs first on every `changed()`: the views that sync after it in the same emission see the
// tree as it is now, so it announces nothing of its own.
void GitPage::sync_history_tree() {
    if (same_rows(history_tree_.commits(), history_commits_)) return;
    const auto dropped = history_tree_.set_commits(history_commits_);
    for (const auto& id : dropped) {
        if (auto it = history_files_slots_.find(id); it != history_files_slots_.end()) {
            it->second.cancel();
            history_files_slots_.erase(it);
        }
    }
    if (history_file_ && !history_tree_.has_commit(history_file_->commit_id)) {
        // The history no longer has the commit (another branch, a rewrite): its file goes from
        // the file view too, after this update, unless something else was opened meanwhile.
        history_file_.reset();
        fw::executor().post(this, [this, shown = std::weak_ptr<OpenFileEditor>(editor_)] {
            if (history_file_ || shown.expired() || shown.lock() != editor_) return;
            close_file_view();
            notify();
        });
    }
}

void GitPage::request_history_commit_files(const std::string& commit_id) {
    if (!history_tree_.needs_files(commit_id)) return;
    history_tree_.mark_requested(commit_id);
    // The load starts after the current update, never from inside the event that asked.
    fw::executor().post(this, [this, commit_id] { load_history_commit_files(commit_id); });
}

void GitPage::load_history_commit_files(const std::string& commit_id) {
    if (!history_tree_.is_requested(commit_id)) return;
    if (!selected_repository_ || !history_tree_.has_commit(commit_id)) {
        history_tree_.finish_loading(commit_id, std::nullopt); // back to "Load files..."
        return;
    }
    const std::string repo = *selected_repository_;
    history_tree_.mark_loading(commit_id);
    history_tree_.rebuild();
    notify();
    using FilesResult = Result<std::vector<git::CommitFileChange>>;
    auto task = fw::spawn_blocking([repo, commit_id] { return git::list_commit_files(repo, commit_id); })
                    .then(this, [this, repo, commit_id](FilesResult result) {
                        std::optional<std::vector<HistoryFileEntry>> files;
                        // A result for another repository only clears the mark; a failure
                        // shows "Load files..." again so the user can retry.
                        if (result && selected_repository_ && paths_equal(*selected_repository_, repo)) {
                            files.emplace();
                            files->reserve(result->size());
                            for (const auto& change : *result) files->push_back(HistoryFileEntry::from_change(change));
                        }
                        history_tree_.finish_loading(commit_id, std::move(files));
                        history_tree_.rebuild();
                        notify();
                    });
    // Each commit has its own slot, so loads of several commits run side by side; a cancelled
    // load (its commit left the history) takes its mark with it.
    history_files_slots_[commit_id].replace(std::move(task), [this, commit_id] {
        history_tree_.finish_loading(commit_id, std::nullopt);
        history_tree_.rebuild();
        notify();
    });
}

void GitPage::set_history_commit_expanded(const std::string& commit_id, bool expanded) {
    history_tree_.set_expanded(commit_id, expanded);
    if (expanded) request_history_commit_files(commit_id);
}

void GitPage::select_history_row(const std::optional<std::string>& row_id) {
    if (history_tree_.selected_row() == row_id) return;
    history_tree_.set_selected_row(row_id);
    const HistoryRow* row = row_id ? history_tree_.row(*row_id) : nullptr;
    if (row && row->kind == HistoryRow::Kind::File) {
        HistoryFile file{row->commit_id, row->file.path};
        // However the row became selected (click or keys), its file opens on the next cycle;
        // a file already shown is not opened again.
        fw::executor().post(this, [this, file] {
            if (!history_file_ || history_file_->commit_id != file.commit_id ||
                !paths_equal(history_file_->path, file.path))
                open_history_file(file.commit_id, file.path);
        });
    }
    notify();
}

void GitPage::activate_history_row(const std::string& row_id) {
    const HistoryRow* row = history_tree_.row(row_id);
    if (!row) return;
    if (row->kind == HistoryRow::Kind::Hint) return request_history_commit_files(row->commit_id);
    if (row->kind != HistoryRow::Kind::File) return;
    if (history_file_ && history_file_->commit_id == row->commit_id && paths_equal(history_file_->path, row->file.path))
        return;
    const HistoryFile file{row->commit_id, row->file.path};
    open_history_file(file.commit_id, file.path);
}

void GitPage::reveal_history_commit() {
    if (!history_tree_.selected_row() && !history_tree_.commits().empty())
        history_tree_.set_selected_row(HISTORY_COMMIT_PREFIX + history_tree_.commits().front().id);
    notify();
    Q_EMIT history_reveal_requested();
}

void GitPage::open_history_file(const std::string& commit_id, const std::string& path) {
    if (!selected_repository_) return;
    // A history file never takes the place of unsaved edits without asking, and asks once: a
    // click selects its row and activates it, and both open the file.
    if (editor_ && editor_->is_dirty()) {
        const HistoryFile asked{commit_id, path};
        if (history_file_asked_ && history_file_asked_->commit_id == commit_id &&
            paths_equal(history_file_asked_->path, path))
            return;
        history_file_asked_ = asked;
        when_unsaved_edits_settled(
            [page = QPointer<GitPage>(this), commit_id, path] {
                if (!page) return;
                page->history_file_asked_.reset();
                page->replace_editor(nullptr);
                page->open_history_file(commit_id, path);
            },
            [page = QPointer<GitPage>(this)] {
                if (!page) return;
                page->history_file_asked_.reset();
                // The working-tree file stays open: no row of the history is it.
                if (page->history_file_) return;
                page->history_tree_.set_selected_row(std::nullopt);
                page->notify();
            });
        return;
    }
    ++file_load_generation_;
    file_load_slot_.cancel();
    // Until the commit's version arrives the file view says it is loading: the previous file's
    // text never stands under this name.
    replace_editor(nullptr);
    binary_preview_ = {};
    history_file_ = HistoryFile{commit_id, path};
    selected_file_ = path;
    selected_file_unchanged_ = false;
    push_git_context();
    record_breadcrumb("Opened history file in git page",
                      {{"file", visible_path(path)}, {"history_commit", commit_id}});
    notify();
    load_history_file(commit_id, path);
}

} // namespace nubex::workspace::git_page
