// The Changes tab's file tree and the content search that narrows it: which paths the tree
// lists, which file stays selected when it is rebuilt, and the search over the files' texts
// (fetched through the backend, or read from the local clone at HEAD).

#include "workspace/github_pr_page/changes/changes_model.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "core/text_case.h"
#include "core/utf8.h"
#include "editor/editor.h"
#include "workspace/github_pr_page/changes/changes_search.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

std::vector<std::string> GithubPrChanges::tree_entries() const {
    return file_tree_entries(files_, local_project_ready() ? &local_files_ : nullptr);
}

std::vector<std::string> GithubPrChanges::visible_entries() const {
    return visible_file_tree_entries(tree_entries(), search_text_, content_search_matches_);
}

void GithubPrChanges::rebuild_file_tree() {
    rebuild_tree(false);
}

void GithubPrChanges::rebuild_tree(bool comment_dropped) {
    const std::vector<std::string> visible = visible_entries();
    // With the clone's files shown, only the folders that hold changes start open.
    std::optional<std::set<std::string, std::less<>>> expanded;
    if (local_project_ready()) expanded = changed_file_ancestors(files_);
    FileTreeNodes nodes = build_file_tree_nodes(visible, expanded ? &*expanded : nullptr);

    std::optional<std::string> keep = page_.pending_file_selection_;
    if (!keep) keep = selected_file_path();
    if (keep && !std::binary_search(visible.begin(), visible.end(), *keep)) keep.reset();
    if (!keep) keep = nodes.first_file;

    tree_items_ = std::move(nodes.items);
    ++tree_revision_;
    visible_count_ = visible.size();
    comment_counts_ = page_.selected_commit_sha_
                          ? std::unordered_map<std::string, std::size_t>{}
                          : review_comment_counts(page_.review_comments_, files_);
    page_.pending_file_selection_.reset();
    // The tree no longer lists the file a comment is typed on (a search hides it, a reload
    // dropped it): the file stays open, its row hidden, until the user agrees to lose the
    // comment; then the tree's choice is made again.
    const std::optional<std::string> open = selected_file_path();
    if (!comment_dropped && open && keep != open && diff_editor_->has_unsent_comment()) {
        tree_selection_ = open;
        if (!comment_question_open()) {
            QPointer<GithubPrChanges> self(this);
            unless_comment_lost([self] {
                if (self) self->rebuild_tree(true);
            });
        }
        return notify();
    }
    tree_selection_ = keep;
    if (keep) ++tree_reveal_revision_;
    if (keep) {
        select_file_by_path(*keep);
    } else if (selected_file_) {
        select_file(nullptr);
    } else if (selected_local_file_) {
        load_local_file(std::nullopt);
    }
    notify();
}

void GithubPrChanges::show_file_search() {
    if (page_.active_tab_ != GithubPrTab::Changes) return;
    std::vector<std::string> paths = visible_entries();
    if (paths.empty()) return;
    Q_EMIT file_search_requested(std::move(paths));
}

bool GithubPrChanges::take_clear_search_request() {
    return std::exchange(clear_search_requested_, false);
}

// ---- content search -------------------------------------------------------------------------

void GithubPrChanges::set_search_text(std::string text) {
    if (text == search_text_) return;
    search_text_ = std::move(text);
    if (utf8::trim_whitespace(search_text_).empty()) {
        // Nothing to wait for: every file shows again at once.
        search_file_contents();
        return;
    }
    // Typing restarts the pause; the running search of an older text goes on until then.
    search_debounce_ = fw::timer(SEARCH_DEBOUNCE).then(this, [this] { search_file_contents(); });
    notify();
}

void GithubPrChanges::search_file_contents() {
    const std::uint64_t generation = ++content_search_generation_;
    search_debounce_.cancel();
    content_search_task_.cancel();
    content_search_error_.reset();
    const std::string query(utf8::trim_whitespace(search_text_));
    if (query.empty()) {
        content_search_running_ = false;
        content_search_matches_.reset();
        return rebuild_file_tree();
    }
    const std::vector<std::string> entries = tree_entries();
    if (entries.empty()) {
        content_search_running_ = false;
        content_search_matches_ = std::unordered_set<std::string>{};
        return rebuild_file_tree();
    }
    // Copies for the pool: the entries, the texts fetched so far, the sources, the client.
    ContentSearchInput input;
    input.entries.reserve(entries.size());
    input.sources =
        file_source_refs(page_.details_, page_.selected_commit_sha_, page_.commits_by_sha_);
    for (const auto& path : entries) {
        const auto it = files_.find(path);
        if (it == files_.end()) {
            input.entries.emplace_back(path, std::nullopt);
            continue;
        }
        input.entries.emplace_back(path, *it->second);
        // Texts read at an older head (the diff on screen keeps them) are read again.
        if (const auto c = file_contents_cache_.find(path);
            c != file_contents_cache_.end() &&
            (!input.sources || c->second.head_ref == input.sources->head_ref))
            input.cached.emplace(path, c->second);
    }
    if (local_project_ready() && local_files_root_) input.local_root = local_files_root_;
    input.lower_query = text_case::to_lower(query);
    content_search_running_ = true;
    const std::uint64_t list = list_generation_;
    content_search_task_ = fw::spawn_blocking([api = page_.api_, input = std::move(input)](
                                                  const fw::CancelToken& cancel) {
                               return search_file_contents_blocking(
                                   api, input, [&cancel] { return cancel.is_cancelled(); });
                           }).then(this, [this, generation, list](ContentSearchOutput result) {
        apply_search_result(generation, list, std::move(result));
    });
    rebuild_file_tree();
}

void GithubPrChanges::apply_search_result(std::uint64_t generation, std::uint64_t list,
                                          ContentSearchOutput result) {
    if (generation != content_search_generation_) return;
    content_search_task_ = {};
    content_search_running_ = false;
    // Texts fetched for a list that was loaded again since belong to no file on screen.
    if (list != list_generation_) return notify();
    content_search_error_ = std::move(result.error);
    for (auto& [path, pair] : result.fetched)
        file_contents_cache_.try_emplace(path, std::move(pair));
    content_search_matches_ = std::move(result.matches);
    rebuild_file_tree();
}

} // namespace nubex::workspace::github_pr_page
