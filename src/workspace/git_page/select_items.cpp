/*
 * Builds the rows of the repository and branch drop-downs and answers what the drop-down asks of a
 * row: its text, whether a search matches it, and whether two rows stand for the same thing. A
 * repository row keeps its raw path for comparisons beside the escaped text it shows. Branch rows
 * are made in one pass from the branch list and the current branch.
 */
#include "workspace/git_page/select_items.h"

#include <algorithm>

#include "framework/strings.h"
#include "workspace/git_page/repo_state.h"

namespace nubex::workspace::git_page {

RecentRepoItem RecentRepoItem::from_path(const std::string& path,
                                         const std::optional<std::string>& selected) {
    // "/home/me/work" becomes name "work" and location "/home/me/"; the two joined give the
    // display path again.
    RecentRepoItem item;
    const std::string display = visible_path(path);
    item.name = visible_path(file_name_of(path));
    // A path without a last component shows whole, with an empty location.
    if (item.name.empty()) item.name = display;
    if (display.size() > item.name.size() && display.ends_with(item.name))
        item.location = display.substr(0, display.size() - item.name.size());
    item.path = path;
    item.selected = selected && paths_equal(*selected, path);
    return item;
}

QString RecentRepoItem::trigger_label() const {
    return fw::to_qstring(location + name);
}

bool RecentRepoItem::matches(const QString& query) const {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    // The row shows the location and the name as one path: a piece of it that spans both
    // matches too ("work/me" of "~/work/me").
    return fw::to_qstring(name).toLower().contains(q) ||
           fw::to_qstring(location).toLower().contains(q) ||
           fw::to_qstring(location + name).toLower().contains(q);
}

// The cast gives null for a row of another type, so such a row never matches. Raw paths are
// compared, so a trailing separator does not make a second key.
bool RecentRepoItem::same_key(const ui::DropdownSelectItem& other) const {
    const auto* o = dynamic_cast<const RecentRepoItem*>(&other);
    return o && paths_equal(o->path, path);
}

QString RecentRepoItem::item_label() const {
    return fw::to_qstring(location + name);
}

// Exact and case-sensitive, unlike `matches`.
bool RecentRepoItem::is_named(const QString& query) const {
    return query == fw::to_qstring(name) || query == item_label();
}

QString BranchSelectItem::trigger_label() const {
    return fw::to_qstring(label);
}

bool BranchSelectItem::matches(const QString& query) const {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    return fw::to_qstring(label).toLower().contains(q);
}

bool BranchSelectItem::same_key(const ui::DropdownSelectItem& other) const {
    const auto* o = dynamic_cast<const BranchSelectItem*>(&other);
    return o && o->branch == branch;
}

QString BranchSelectItem::item_label() const {
    return fw::to_qstring(label);
}

// At most one extra row comes first, since the two conditions on `current` exclude each other; the
// branches follow in the order given.
std::vector<BranchSelectItem> build_branch_items(const std::vector<git::BranchInfo>& branches,
                                                 const std::optional<std::string>& current,
                                                 const std::optional<std::string>& detached_label) {
    std::vector<BranchSelectItem> items;
    items.reserve(branches.size() + 1);
    if (current && *current == DETACHED_HEAD_NAME) {
        BranchSelectItem head;
        head.label = detached_label ? "HEAD (" + *detached_label + ")" : "HEAD (detached)";
        head.branch = {DETACHED_HEAD_NAME, false};
        head.selected = true;
        items.push_back(std::move(head));
    }
    // A branch without commits has no reference yet, but HEAD names it: it is the current row.
    if (current && *current != DETACHED_HEAD_NAME &&
        std::none_of(branches.begin(), branches.end(), [&](const git::BranchInfo& b) {
            // A remote branch of the same name does not stand in for the missing local one.
            return !b.is_remote && b.name == *current;
        })) {
        BranchSelectItem head;
        head.label = *current;
        head.branch = {*current, false};
        head.selected = true;
        items.push_back(std::move(head));
    }
    for (const auto& branch : branches) {
        BranchSelectItem item;
        item.label = branch.name;
        item.branch = branch;
        // With a detached HEAD only the extra row above is selected.
        item.selected = current && *current != DETACHED_HEAD_NAME && !branch.is_remote &&
                        branch.name == *current;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace nubex::workspace::git_page
