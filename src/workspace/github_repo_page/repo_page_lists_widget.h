#pragma once

// The views of the repository page's Pull Requests and Issues tabs, which the page's frame
// places in its body, and where the keyboard focus goes when those tabs are shown.

class QWidget;

namespace nubex::workspace::github_repo_page {

class GithubRepoPage;

QWidget* make_pull_requests_tab(GithubRepoPage& page, QWidget* parent);
QWidget* make_issues_tab(GithubRepoPage& page, QWidget* parent);
// The search input of the tab's list, or the tab itself.
void focus_list_search(QWidget* tab);

} // namespace nubex::workspace::github_repo_page
