/*
 * Adapts the page's commits to the drop-down select. commit_dropdown_items builds the plain items
 * and wraps each in a shared CommitSelectDropdownItem, whose overrides give the select its texts,
 * its filter and its identity test.
 */
#include "workspace/github_pr_page/changes/commit_select_item.h"

#include "framework/strings.h"

namespace nubex::workspace::github_pr_page {

QString CommitSelectDropdownItem::trigger_label() const {
    return fw::to_qstring(item_.label);
}

QString CommitSelectDropdownItem::item_label() const {
    return fw::to_qstring(item_.label);
}

bool CommitSelectDropdownItem::matches(const QString& query) const {
    // Items are filtered one after another for the same query on the UI thread.
    static QString last_query;
    static std::string lowered;
    // The statics are shared by every item, so for "Fix" the first item asked converts the query
    // and the rest reuse the result.
    if (query != last_query) {
        last_query = query;
        lowered = lowered_commit_query(query.toStdString());
    }
    return item_.matches_lowered(lowered);
}

bool CommitSelectDropdownItem::same_key(const ui::DropdownSelectItem& other) const {
    const auto* commit = dynamic_cast<const CommitSelectDropdownItem*>(&other);
    // Identity is the sha alone, so an item rebuilt with another label or selected state still
    // counts as the same.
    return commit && commit->item_.sha == item_.sha;
}

std::vector<ui::DropdownItem>
commit_dropdown_items(std::span<const api::GithubPullRequestCommit> commits,
                      const std::optional<std::string>& selected_sha) {
    std::vector<ui::DropdownItem> items;
    auto plain = commit_select_items(commits, selected_sha);
    items.reserve(plain.size());
    for (auto& item : plain)
        items.push_back(std::make_shared<CommitSelectDropdownItem>(std::move(item)));
    return items;
}

} // namespace nubex::workspace::github_pr_page
