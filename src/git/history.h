#pragma once

#include "core/error.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct git_repository;

namespace nubex::git {

struct HistoryCommit {
    std::string id;        // 40 lowercase hex digits
    std::string short_id;  // the first 7 characters of id
    std::string summary;
    std::string author;
    std::vector<std::string> parents;
    std::vector<std::string> labels;  // sorted by bytes, no duplicates
};

struct HistoryRefLabels {
    std::vector<std::string> branch_names;
    std::optional<std::string> head_id;
    std::optional<std::string> head_label;
};

// Commit id (hex) to the branch names pointing straight at it, in commit id order.
using BranchTips = std::map<std::string, std::vector<std::string>>;

// The commits reachable from HEAD in the order of `git log --topo-order`, at most `limit`. With
// a commit-graph the first rows read only the commits they need. HEAD's commit also carries
// HEAD's label: "HEAD -> main", "main" and "origin/main" on a tip the three share.
[[nodiscard]] Result<std::vector<HistoryCommit>> list_history(const std::string& repo_path, uint64_t limit);
[[nodiscard]] Result<HistoryRefLabels> history_ref_labels(const std::string& repo_path);
// HEAD's commit id (hex) and label ("HEAD -> main" or "HEAD"), or none when HEAD cannot be read.
std::optional<std::pair<std::string, std::string>> head_label(git_repository* repo);
[[nodiscard]] Result<BranchTips> branch_tips(git_repository* repo);
[[nodiscard]] Result<BranchTips> branch_tips(const std::string& repo_path);

} // namespace nubex::git
