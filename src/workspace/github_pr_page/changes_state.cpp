// The Changes tab's share of the page's state: what the page's loads hand to it. The file tree,
// file contents, review threads and the local clone build on these hooks.

#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

void GithubPrDetailsPage::reset_changes_state() {}

void GithubPrDetailsPage::on_changes_details_changed(bool /*loaded*/) {}

void GithubPrDetailsPage::on_changes_files_loaded() {
    // The file shown before a reload is selected again when it is still among the files.
    if (pending_file_selection_ && files_by_path_.contains(*pending_file_selection_))
        selected_file_key_ = pending_file_selection_;
    pending_file_selection_.reset();
}

void GithubPrDetailsPage::on_changes_files_reloading() {}

void GithubPrDetailsPage::on_changes_conversation_changed() {}

void GithubPrDetailsPage::on_changes_commit_selected() {}

void GithubPrDetailsPage::on_changes_tab_shown(bool /*layout_changed*/) {}

void GithubPrDetailsPage::focus_review_comment_now() {}

LocalProjectState GithubPrDetailsPage::local_project_state() const {
    return LocalProjectState::Unavailable;
}

void GithubPrDetailsPage::switch_to_pr_branch() {}

void GithubPrDetailsPage::set_show_unchanged_files(bool show) {
    if (show_unchanged_files_ == show) return;
    show_unchanged_files_ = show;
    notify();
}

} // namespace nubex::workspace::github_pr_page
