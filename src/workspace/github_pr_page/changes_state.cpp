// The page's hooks into the Changes tab: what its loads hand over, forwarded to the tab's model.

#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

// The model is used without a null check here and in the hooks below, so changes_ must be set
// before any of them runs.
void GithubPrDetailsPage::reset_changes_state() {
    changes_->reset();
}

void GithubPrDetailsPage::on_changes_details_changed(bool loaded) {
    changes_->on_details_changed(loaded);
}

void GithubPrDetailsPage::on_changes_files_loaded() {
    changes_->on_files_loaded();
}

void GithubPrDetailsPage::on_changes_files_reloading() {
    changes_->on_files_reloading();
}

// The threads are refreshed before the root files are requested, so the second call works on the
// model's refreshed state. Keep this order.
void GithubPrDetailsPage::on_changes_conversation_changed() {
    changes_->refresh_review_threads();
    changes_->load_thread_root_files();
}

void GithubPrDetailsPage::on_changes_commit_selected() {
    changes_->on_commit_selected();
}

void GithubPrDetailsPage::on_changes_tab_shown(bool layout_changed) {
    changes_->on_tab_shown(layout_changed);
}

void GithubPrDetailsPage::focus_review_comment_now() {
    changes_->focus_review_comment();
}

// Asks the model at each call and stores nothing on the page, so there is no second copy of the
// state to keep in step.
LocalProjectState GithubPrDetailsPage::local_project_state() const {
    return changes_->local_project().state;
}

void GithubPrDetailsPage::switch_to_pr_branch() {
    changes_->switch_to_pr_branch();
}

void GithubPrDetailsPage::set_show_unchanged_files(bool show) {
    changes_->set_show_unchanged_files(show);
}

} // namespace nubex::workspace::github_pr_page
