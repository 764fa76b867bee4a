#pragma once

// The Changes tab's plain records and the pure rules over them: changed files and where their
// two versions are read, review threads and their anchors in the diff, the paths the file tree
// lists, and paths inside a local clone. No Qt here.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api/records/checks.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "editor/core/review_comment.h"
#include "kit/tree_item.h"
#include "workspace/github_pr_page/commit_index.h"

namespace nubex::workspace::github_pr_page {

enum class GithubPrFileStatus : std::uint8_t { Added = 0, Modified = 1, Removed = 2, Renamed = 3 };

// "added", "removed"/"deleted", "renamed" (trimmed, any ASCII case); anything else is Modified.
GithubPrFileStatus parse_file_status(std::string_view status);
// The path a changed file is listed and keyed by: its name, or "unknown" for a record without
// one (so that two such records are one entry).
std::string changed_file_path(const api::GithubPullRequestFile& record);

// One changed file of the current list; shared by the list, the tree and the selection.
struct GithubPrChangedFile {
    std::string path;                         // "unknown" when the server gave none
    std::optional<std::string> previous_path; // only for a rename that names it
    GithubPrFileStatus status = GithubPrFileStatus::Modified;
    bool operator==(const GithubPrChangedFile&) const = default;
};
using ChangedFile = std::shared_ptr<const GithubPrChangedFile>;
using ChangedFiles = std::unordered_map<std::string, ChangedFile>;

ChangedFiles changed_files_from(const std::map<std::string, api::GithubPullRequestFile, std::less<>>& files);

// The file stored under `path`, else the first whose previous path it is (comments made on a
// renamed file's old name find it so).
ChangedFile file_entry_by_path(const ChangedFiles& files, std::string_view path);

// Where a file's two versions are read from: repositories and commits.
struct GithubPrFileSources {
    std::string base_owner, base_repo, base_ref;
    std::string head_owner, head_repo, head_ref;
    bool operator==(const GithubPrFileSources&) const = default;
};

// All changes: the base repository at the merge base (else the base) against the head
// repository at the head. A known commit: the head repository at its parent (else the base)
// against the commit. None without details or with a blank ref.
std::optional<GithubPrFileSources>
file_source_refs(const std::optional<api::GithubPullRequestDetails>& details,
                 const std::optional<std::string>& selected_commit, const CommitsBySha& commits);

// The paths a file's versions are read at: an added file has no base, a removed one no head, a
// rename reads its old path on the base side.
struct FileReadPaths {
    std::optional<std::string> base;
    std::optional<std::string> head;
};
FileReadPaths file_read_paths(const GithubPrChangedFile& file);

// The fetched texts of one file, and the commit its head text was read at (what a comment on
// the diff is posted against).
struct GithubPrFileContents {
    std::optional<std::string> base;
    std::optional<std::string> head;
    std::string head_ref;
};

// ---- review threads ---------------------------------------------------------------------------

using ReviewComment = api::GithubPullRequestReviewComment;
using CommentsById = std::unordered_map<std::uint64_t, const ReviewComment*>;

// Built in list order: a later comment with the same id replaces an earlier one.
CommentsById comments_by_id(std::span<const ReviewComment> comments);

// The id of the comment a reply chain leads to: at most 64 steps, a comment answering itself
// stops it, and a chain through an unknown id makes the start its own root.
std::uint64_t thread_root_id(const ReviewComment& comment, const CommentsById& by_id);

// Where a comment sits in the diff: its zero-based line, on which side, and its line.
struct ReviewCommentAnchor {
    std::uint64_t line_index = 0;
    bool on_new_side = true;
    std::int64_t line = 0;
    bool operator==(const ReviewCommentAnchor&) const = default;
};
// `line` (else `start_line`) and `side` (else `start_side`), missing ones taken from up to 32
// ancestors in `by_id`; none without a positive line. Only "LEFT" is the old side.
std::optional<ReviewCommentAnchor> review_comment_anchor(const ReviewComment& comment,
                                                         const CommentsById& by_id);

// The editor's record of an anchored comment: "L12-15" or "L15", the time relative to `now`.
std::optional<editor::InlineReviewComment>
inline_review_comment(const CommentsById& by_id, const ReviewComment& comment,
                      std::chrono::system_clock::time_point now);

// The comments of `login` (ASCII case ignored); none without a login.
std::vector<std::uint64_t> viewer_review_comment_ids(std::span<const ReviewComment> comments,
                                                     const std::optional<std::string>& login);

// Anchored comments per changed file (replies included), by the file's path.
std::unordered_map<std::string, std::size_t>
review_comment_counts(std::span<const ReviewComment> comments, const ChangedFiles& files);

// ---- file tree --------------------------------------------------------------------------------

// The paths the tree lists: the changed files, with the clone's files when `local` is given,
// without duplicates, in byte order.
std::vector<std::string> file_tree_entries(const ChangedFiles& files,
                                           const std::unordered_set<std::string>* local);

// The entries a content search leaves: all while the query is blank or no result exists yet.
std::vector<std::string> visible_file_tree_entries(std::vector<std::string> entries,
                                                   std::string_view search_text,
                                                   const std::optional<std::unordered_set<std::string>>& matches);

// The tree of the entries: each is split at every "/" (empty parts kept), a node's id is its
// parent's id, "/" and its name (the name alone at the top), so ids are the paths as given.
// Nodes with children come first, then names in byte order; a folder is open when `expanded`
// is none or holds it. A text that is a file and a folder of another is one node with both.
struct FileTreeNodes {
    std::vector<kit::TreeItem> items;
    std::optional<std::string> first_file; // in display order, depth first
};
FileTreeNodes build_file_tree_nodes(std::span<const std::string> entries,
                                    const std::set<std::string, std::less<>>* expanded = nullptr);

// Every proper ancestor folder of every changed file ("a/b/c.txt" gives "a" and "a/b").
std::set<std::string, std::less<>> changed_file_ancestors(const ChangedFiles& files);

// ---- the local clone --------------------------------------------------------------------------

// Whether the pull request needs work on its branch in a clone: its mergeable state (trimmed,
// ASCII lower case) is "dirty" or "behind"; or its checks require the branch to be up to date
// while the readiness is unknown or not blocked.
bool needs_local_branch_work(const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                             const std::optional<api::GithubPullRequestChecksSummary>& checks);

// The file `relative` of the clone at `root`, when it stays inside the clone: a relative path
// without "..", empty or absolute parts, whose real location (links followed) is under the
// clone's real location. None otherwise, or when the root does not exist.
std::optional<std::string> path_inside_clone(const std::string& root, std::string_view relative);

} // namespace nubex::workspace::github_pr_page
