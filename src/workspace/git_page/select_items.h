#pragma once

// The rows of the Git page header's two drop-downs: recent repositories and branches.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "git/branches.h"
#include "ui/dropdown_select.h"

namespace nubex::workspace::git_page {

class RecentRepoItem final : public ui::DropdownSelectItem {
public:
    // The item of `path`, selected when it equals `selected` component by component.
    static RecentRepoItem from_path(const std::string& path,
                                    const std::optional<std::string>& selected);

    std::string name;     // the folder's name
    std::string location; // the display path up to and including the separator before the name
    std::string path;
    bool selected = false;

    bool is_selected() const override { return selected; }
    QString trigger_label() const override;
    bool matches(const QString& query) const override;
    bool same_key(const ui::DropdownSelectItem& other) const override;
    QString item_label() const override;
    // The folder's name names the repository as well as its whole path.
    bool is_named(const QString& query) const override;
};

// The branch name of the detached-HEAD row; choosing it starts nothing.
inline constexpr const char* DETACHED_HEAD_NAME = "__nubex_detached_head__";

class BranchSelectItem final : public ui::DropdownSelectItem {
public:
    std::string label;
    git::BranchInfo branch;
    bool selected = false;

    bool is_selected() const override { return selected; }
    QString trigger_label() const override;
    bool matches(const QString& query) const override;
    bool same_key(const ui::DropdownSelectItem& other) const override;
    QString item_label() const override;
};

// One row per branch, the current local branch marked; a detached HEAD (current branch
// DETACHED_HEAD_NAME) gets a first row "HEAD (label)" or "HEAD (detached)", and a current
// branch without commits (no reference yet) a first row of its own.
std::vector<BranchSelectItem> build_branch_items(const std::vector<git::BranchInfo>& branches,
                                                 const std::optional<std::string>& current,
                                                 const std::optional<std::string>& detached_label);

} // namespace nubex::workspace::git_page
