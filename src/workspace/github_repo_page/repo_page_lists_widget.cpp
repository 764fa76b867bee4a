#include "workspace/github_repo_page/repo_page_lists_widget.h"

#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/repo_page_parts.h"

namespace nubex::workspace::github_repo_page {

// The lists are not built yet: both tabs say so.

QWidget* make_pull_requests_tab(GithubRepoPage& page, QWidget* parent) {
    (void)page;
    auto* tab = new CentredMessage(QStringLiteral("github-repo-pull-requests"), false, parent);
    tab->set_text(QStringLiteral("No pull requests"));
    return tab;
}

QWidget* make_issues_tab(GithubRepoPage& page, QWidget* parent) {
    (void)page;
    auto* tab = new CentredMessage(QStringLiteral("github-repo-issues"), false, parent);
    tab->set_text(QStringLiteral("No issues"));
    return tab;
}

void focus_list_search(QWidget* tab) {
    if (tab) tab->setFocus(Qt::OtherFocusReason);
}

} // namespace nubex::workspace::github_repo_page
