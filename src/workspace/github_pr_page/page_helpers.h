#pragma once

// Small pure helpers of the pull-request page: the file tree of changed paths, path keys, line
// permalinks, and the in-place updates of labels and reviews. No Qt here.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "kit/tree_item.h"

namespace nubex::workspace::github_pr_page {

// `path` trimmed of Unicode white space with "A"-"Z" lower-cased.
std::string path_key(std::string_view path);

// A node's path: its parent's path, "/" and its name (just the name at the top).
std::string join_tree_path(std::string_view parent, std::string_view name);

// The tree of a list of file paths: every component but the last is a folder, the last a
// file; a node's id is its full path. Folders come before files, names compare byte by byte.
struct FileTreeNodes {
    std::vector<kit::TreeItem> items;          // top level, sorted
    std::vector<std::string> paths;            // every node's path in tree order
    std::optional<std::size_t> first_file;     // index in `paths` of the first file placed
};
// A folder is expanded when `expanded` is none or holds its path.
FileTreeNodes build_file_tree_nodes(std::span<const std::string> file_paths,
                                    const std::set<std::string, std::less<>>* expanded = nullptr);

// The web address of lines of a file at a commit: "#L7" for one line, "#L7-L9" for a range.
std::string thread_permalink(std::string_view owner, std::string_view repo, std::string_view sha,
                             std::string_view path, std::uint64_t start_line,
                             std::uint64_t end_line);

// Replaces the label of the same name (ASCII case ignored) in place, else appends it.
void upsert_label(std::vector<api::GithubPullRequestLabel>& labels, api::GithubPullRequestLabel label);

// Replaces the review with the same id, else appends it; a replacement without a node id or
// reactions keeps the old ones.
void upsert_review(std::vector<api::GithubPullRequestReview>& reviews, api::GithubPullRequestReview review);

// The file-search palette's entry for a path: the path without carriage returns and line feeds,
// used both as the shown label and as the value.
std::string file_search_item(std::string_view path);

} // namespace nubex::workspace::github_pr_page
