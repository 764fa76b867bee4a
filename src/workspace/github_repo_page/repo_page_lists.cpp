#include "workspace/github_repo_page/repo_page_lists.h"

#include "workspace/github_repo_page/github_repo_page.h"

namespace nubex::workspace::github_repo_page {

// The lists are not built yet: every entry is a no-op, and the tabs show no rows.

RepoPageLists::RepoPageLists(GithubRepoPage& page, QObject* parent) : QObject(parent), page_(page) {}

RepoPageLists::~RepoPageLists() = default;

void RepoPageLists::reset_for_repository() {}

void RepoPageLists::load_for_repository() {}

void RepoPageLists::load_pull_requests() {}

void RepoPageLists::load_issues() {}

void RepoPageLists::on_issues_tab_shown() {}

void RepoPageLists::set_branch_names(const std::vector<std::string>& names) { (void)names; }

bool RepoPageLists::pull_requests_loading() const { return false; }

bool RepoPageLists::issues_loading() const { return false; }

std::uint64_t RepoPageLists::pull_request_count() const { return 0; }

std::uint64_t RepoPageLists::issue_count() const { return 0; }

} // namespace nubex::workspace::github_repo_page
