// The Overview tab's share of the page's state: what a newly opened pull request resets.

#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_pr_page {

void GithubPrDetailsPage::reset_overview_state() {}

void GithubPrDetailsPage::on_overview_draft_changed() {}

} // namespace nubex::workspace::github_pr_page
