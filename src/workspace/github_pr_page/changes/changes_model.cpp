// The Changes tab's model: its construction and what the page's loads hand to it.

#include "workspace/github_pr_page/changes/changes_model.h"

#include "core/utf8.h"
#include "editor/editor.h"
#include "framework/stores.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

GithubPrChanges::GithubPrChanges(GithubPrDetailsPage& page) : QObject(&page), page_(page) {
    install_diff_editor(std::string());
    // The Git page shows another repository, or the same one changed: the clone is judged again.
    page_.stores_.observe<ActiveLocalRepoStore>(this, [this] { on_active_repository_changed(); });
}

GithubPrChanges::~GithubPrChanges() = default;

void GithubPrChanges::notify() {
    page_.notify();
}

// ---- what the page tells it ---------------------------------------------------------------

void GithubPrChanges::reset() {
    files_.clear();
    ++list_generation_;
    selected_file_.reset();
    selected_local_file_.reset();
    file_contents_cache_.clear();
    file_content_loads_.clear();
    file_error_.reset();
    file_preview_.reset();
    file_preview_cache_.clear();
    file_preview_loads_.clear();
    file_preview_enabled_ = false;
    svg_preview_source_.reset();
    svg_preview_ = SvgRendering{};
    svg_preview_task_.cancel();
    diff_task_.cancel();
    ++diff_generation_;
    shown_head_ref_.reset();
    diff_review_enabled_ = true;
    install_diff_editor(std::string());

    tree_items_.clear();
    ++tree_revision_;
    tree_selection_.reset();
    visible_count_ = 0;
    comment_counts_.clear();
    search_text_.clear();
    clear_search_requested_ = true;
    search_debounce_.cancel();
    ++content_search_generation_;
    content_search_task_.cancel();
    content_search_running_ = false;
    content_search_matches_.reset();
    content_search_error_.reset();

    navigation_.clear();
    focused_comment_.reset();
    code_snippets_.clear();
    snippet_fetches_.clear();
    snippet_queue_.clear();
    // Re-pointing the page is the one thing that drops comment requests still waiting.
    comment_requests_.clear();

    recent_local_project_.reset();
    local_project_task_.cancel();
    // A switch or an update of the clone started for the previous pull request goes with it
    // (cancelling clears its busy flag); so does its hand-off to the Git page.
    checkout_slot_.cancel();
    update_slot_.cancel();
    stash_check_slot_.cancel();
    head_check_slot_.cancel();
    local_project_error_.reset();
    local_branch_error_.reset();
    local_files_root_.reset();
    local_files_loading_ = false;
    local_files_task_.cancel();
    local_files_error_.reset();
    local_files_.clear();
    cancel_local_file_load();
    file_options_open_ = false;
    details_head_.reset();
}

void GithubPrChanges::on_details_changed(bool loaded) {
    refresh_review_threads();
    // Without details a file waiting for them cannot be fetched: the failure is said there.
    if (!loaded) return reload_selected_file();
    reload_selected_file();
    load_permalink_snippets(page_.description_code_references_);
    load_thread_root_files();
    // A search for a text runs again over the new head's files (and one started before the
    // details could not read any).
    const bool head_moved = details_head_ != page_.details_->head_sha;
    details_head_ = page_.details_->head_sha;
    if (!utf8::trim_whitespace(search_text_).empty() && (head_moved || content_search_running_))
        search_file_contents();
    resolve_local_project();
}

void GithubPrChanges::on_files_loaded() {
    const bool reloaded_selection = selected_file_ && !page_.files_error_;
    files_ = page_.files_error_ ? ChangedFiles{} : changed_files_from(page_.files_by_path_);
    ++list_generation_;
    if (page_.files_error_) {
        file_contents_cache_.clear();
        file_content_loads_.clear();
    }
    // The file shown while the list reloaded stays on screen; its texts are fetched again and
    // replace the diff in place (scroll position and open comment boxes stay).
    if (reloaded_selection) {
        if (ChangedFile again = file_entry_by_path(files_, selected_file_->path);
            again && again->path == selected_file_->path) {
            selected_file_ = again;
            if (!page_.pending_file_selection_) page_.pending_file_selection_ = again->path;
            page_.selected_file_key_ = again->path;
            load_file_contents(again);
        }
    }
    search_file_contents();
    load_thread_root_files();
}

void GithubPrChanges::on_files_reloading() {
    // The list is loaded again (refresh, commit change): what belonged to the old list goes.
    ++list_generation_;
    file_contents_cache_.clear();
    file_content_loads_.clear();
    file_preview_cache_.clear();
    file_preview_loads_.clear();
    file_preview_.reset();
    content_search_task_.cancel();
    content_search_running_ = false;
    if (selected_file_) {
        // Kept shown until the new list says whether it is still there.
        page_.selected_file_key_ = selected_file_->path;
        page_.file_loading_ = false;
    }
    refresh_review_threads();
}

void GithubPrChanges::on_commit_selected() {
    const bool all_changes = !page_.selected_commit_sha_;
    if (!all_changes && page_.show_unchanged_files_) set_show_unchanged_files(false);
    // Another commit shows other files: the selection goes with the list.
    select_file(nullptr);
    if (all_changes != diff_review_enabled_) {
        diff_review_enabled_ = all_changes;
        sync_diff_editor();
    }
}

void GithubPrChanges::on_tab_shown(bool layout_changed) {
    if (layout_changed) update_diff_editor_mode();
    // The selected file shows in the tree again, its folders open, wherever the tree was left.
    if (tree_selection_) {
        ++tree_reveal_revision_;
        notify();
    }
}

} // namespace nubex::workspace::github_pr_page
