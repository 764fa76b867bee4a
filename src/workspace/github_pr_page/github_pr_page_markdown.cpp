// What every Markdown view of the page is given: the shared page options (the platform's
// allow-list for links, copying, attachments resolved by the backend), "#123" pointing at the
// pull request's repository, soft breaks shown as breaks (bodies and comments), and links
// routed by the page first: within it, to another pull request, or to the repository page.

#include "workspace/github_pr_page/github_pr_page.h"

#include <QPointer>

#include "workspace/services/markdown_options.h"

namespace nubex::workspace::github_pr_page {

markdown::MarkdownViewOptions GithubPrDetailsPage::markdown_options() {
    std::optional<std::pair<std::string, std::string>> repository;
    if (pr_ref_) repository = std::make_pair(pr_ref_->owner, pr_ref_->repo);
    auto options = page_markdown_options(stores_, platform_, std::move(repository));
    options.on_link_click = [page = QPointer<GithubPrDetailsPage>(this)](const std::string& url) {
        return page && page->open_link(url);
    };
    options.hard_breaks = true;
    return options;
}

} // namespace nubex::workspace::github_pr_page
