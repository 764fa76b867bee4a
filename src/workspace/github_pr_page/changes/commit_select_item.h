#pragma once

// The commit selector's item as the drop-down select draws and filters it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/dropdown_select.h"
#include "workspace/github_pr_page/commit_index.h"

namespace nubex::workspace::github_pr_page {

class CommitSelectDropdownItem final : public ui::DropdownSelectItem {
  public:
    explicit CommitSelectDropdownItem(GithubPrCommitSelectItem item) : item_(std::move(item)) {}

    const GithubPrCommitSelectItem& item() const { return item_; }
    bool is_selected() const override { return item_.selected; }
    QString trigger_label() const override;
    // The query is lower-cased once per keystroke, not once per item.
    bool matches(const QString& query) const override;
    bool same_key(const ui::DropdownSelectItem& other) const override;
    QString item_label() const override;

  private:
    GithubPrCommitSelectItem item_;
};

// "All changes" and one item per commit, in the page's order.
std::vector<ui::DropdownItem>
commit_dropdown_items(std::span<const api::GithubPullRequestCommit> commits,
                      const std::optional<std::string>& selected_sha);

} // namespace nubex::workspace::github_pr_page
