#pragma once

// The pull request's commits as the page keeps them: ordered, indexed by sha, offered by the
// commit selector and looked up for links. Plain C++, no Qt.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/records/pull_requests.h"

namespace nubex::workspace::github_pr_page {

using CommitsBySha = std::unordered_map<std::string, api::GithubPullRequestCommit>;

// The time a commit is placed by: committed, else authored, else the empty text.
std::string_view commit_time(const api::GithubPullRequestCommit& commit);

// Newest first by `commit_time` compared as texts; equal times keep the reply's order.
void sort_commits_newest_first(std::vector<api::GithubPullRequestCommit>& commits);

// Inserts every commit by its sha; of repeated shas the last one stays.
void index_commits_by_sha(std::span<const api::GithubPullRequestCommit> commits, CommitsBySha& index);

// One item of the commit selector: a commit, or "All changes" (no sha).
struct GithubPrCommitSelectItem {
    std::string label;        // "abc1234 Summary line" or "All changes"
    std::string short_id;     // first 7 characters of the sha
    std::string summary;      // the message's summary line
    std::string author;       // the author's login, or "unknown"
    std::optional<std::string> sha;
    bool selected = false;
    // Short id, summary, sha and author joined by single spaces, lower-cased once here so a
    // keystroke compares bytes only.
    std::string search_text;

    static GithubPrCommitSelectItem from_commit(const api::GithubPullRequestCommit& commit,
                                                bool selected);
    static GithubPrCommitSelectItem all_changes(bool selected);

    // Whether the item stays listed for `query`: trimmed and lower-cased (Unicode), empty
    // keeps every item, otherwise a substring of the search text.
    bool matches(std::string_view query) const;
    // The same with a query that is already trimmed and lower-cased.
    bool matches_lowered(std::string_view lower_query) const;
};

// The query as `matches` compares it: trimmed of Unicode white space and lower-cased.
std::string lowered_commit_query(std::string_view query);

// The selector's items: "All changes" first, then one per commit in the page's order.
std::vector<GithubPrCommitSelectItem> commit_select_items(
    std::span<const api::GithubPullRequestCommit> commits,
    const std::optional<std::string>& selected_sha);

// The sha of the one commit a link's commit text names: an exact match ignoring ASCII case
// first, else the only commit whose sha begins with the text; none when nothing or more than
// one commit matches. The result is the sha as the list holds it.
std::optional<std::string> find_commit_for_link(std::span<const api::GithubPullRequestCommit> commits,
                                                std::string_view text);

} // namespace nubex::workspace::github_pr_page
