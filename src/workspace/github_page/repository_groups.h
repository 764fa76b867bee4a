#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nubex::workspace::github_page {

// The rows of a grouped home list: the matching items grouped by repository key in order of
// first appearance, each group under a header row that confirm collapses and expands. The
// collapsed keys of groups that disappear are forgotten; while a search text is set every
// group shows its rows.
template <typename Ref> class RepositoryGroups {
public:
    struct Row {
        bool is_header = false;
        std::string key;       // header: the group's key
        bool collapsed = false; // header: its rows are hidden
        Ref item;              // item row
    };

    // Groups the items for which `matches(item)` holds under `key_of(item)`.
    template <typename KeyOf, typename Matches>
    void derive(const std::vector<Ref>& items, bool searching, KeyOf key_of, Matches matches) {
        searching_ = searching;
        groups_.clear();
        match_count_ = 0;
        std::unordered_map<std::string, std::size_t> group_of;
        for (const Ref& item : items) {
            if (!matches(item)) continue;
            ++match_count_;
            std::string key = key_of(item);
            auto [it, added] = group_of.try_emplace(key, groups_.size());
            if (added) groups_.push_back({std::move(key), {}});
            groups_[it->second].members.push_back(item);
        }
        std::erase_if(collapsed_, [&](const std::string& key) { return !group_of.contains(key); });
        rebuild_rows();
    }

    // On a header row, collapses or expands its group and returns true.
    bool toggle(std::size_t index) {
        if (index >= rows_.size() || !rows_[index].is_header) return false;
        const std::string key = rows_[index].key;
        if (!collapsed_.erase(key)) collapsed_.insert(key);
        rebuild_rows();
        return true;
    }

    const std::vector<Row>& rows() const { return rows_; }
    // Items that passed the search (headers not counted).
    std::size_t match_count() const { return match_count_; }

private:
    struct Group {
        std::string key;
        std::vector<Ref> members;
    };

    void rebuild_rows() {
        rows_.clear();
        for (const Group& group : groups_) {
            const bool collapsed = !searching_ && collapsed_.contains(group.key);
            rows_.push_back({true, group.key, collapsed, nullptr});
            if (collapsed) continue;
            for (const Ref& item : group.members) rows_.push_back({false, {}, false, item});
        }
    }

    std::vector<Group> groups_;
    std::vector<Row> rows_;
    std::unordered_set<std::string> collapsed_;
    std::size_t match_count_ = 0;
    bool searching_ = false;
};

} // namespace nubex::workspace::github_page
