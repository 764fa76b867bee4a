/*
 * Orders a pull request's commits, indexes them by sha, turns them into selector items and
 * resolves a link's commit text to a sha. Sorting changes the caller's vector in place; the
 * selector items follow whatever order they are given, so a newest-first selector needs the sort
 * done beforehand. Filtering is split in two: the item's text is lower-cased when it is built and
 * the query by `lowered_commit_query`, which leaves a plain substring search for each item.
 */
#include "workspace/github_pr_page/commit_index.h"

#include <algorithm>

#include "api/github_shared.h"
#include "core/relative_time.h"
#include "core/text_case.h"
#include "core/utf8.h"

namespace nubex::workspace::github_pr_page {

// The result is a view, so it must not be used after the commit is gone or changed.
std::string_view commit_time(const api::GithubPullRequestCommit& commit) {
    if (commit.committed_at) return *commit.committed_at;
    if (commit.authored_at) return *commit.authored_at;
    return {};
}

void sort_commits_newest_first(std::vector<api::GithubPullRequestCommit>& commits) {
    std::stable_sort(
        commits.begin(), commits.end(),
        [](const api::GithubPullRequestCommit& a, const api::GithubPullRequestCommit& b) {
            // The comparison has to stay strict: with `>= 0`, two equal times would each come
            // before the other, which `std::stable_sort` does not allow.
            return relative_time::compare_timestamps(commit_time(a), commit_time(b)) > 0;
        });
}

void index_commits_by_sha(std::span<const api::GithubPullRequestCommit> commits, CommitsBySha& index) {
    // The index may already hold entries, so they count towards the room reserved.
    index.reserve(index.size() + commits.size());
    for (const auto& commit : commits) index.insert_or_assign(commit.sha, commit);
}

GithubPrCommitSelectItem GithubPrCommitSelectItem::from_commit(const api::GithubPullRequestCommit& commit,
                                                               bool selected) {
    GithubPrCommitSelectItem item;
    item.short_id = api::github_shared::short_sha(commit.sha);
    item.summary = api::github_shared::commit_summary_line(commit.message);
    // A missing author and an empty login end up alike, so searching for "unknown" finds both.
    item.author = commit.author && !commit.author->login.empty() ? commit.author->login : "unknown";
    item.sha = commit.sha;
    item.selected = selected;
    item.label = item.short_id + " " + item.summary;
    // The whole sha is included so that a pasted id longer than the short one still matches.
    item.search_text = text_case::to_lower(item.short_id + " " + item.summary + " " + commit.sha +
                                           " " + item.author);
    return item;
}

GithubPrCommitSelectItem GithubPrCommitSelectItem::all_changes(bool selected) {
    GithubPrCommitSelectItem item;
    item.label = "All changes";
    item.selected = selected;
    item.search_text = "all changes";
    return item;
}

std::string lowered_commit_query(std::string_view query) {
    // A query of white space alone becomes empty here and therefore keeps every item.
    return text_case::to_lower(utf8::trim_whitespace(query));
}

bool GithubPrCommitSelectItem::matches_lowered(std::string_view lower_query) const {
    // Bytes are compared as they are: "fix" finds "abc1234 fix crash", "Fix" does not.
    return lower_query.empty() || search_text.find(lower_query) != std::string::npos;
}

bool GithubPrCommitSelectItem::matches(std::string_view query) const {
    return matches_lowered(lowered_commit_query(query));
}

std::vector<GithubPrCommitSelectItem>
commit_select_items(std::span<const api::GithubPullRequestCommit> commits,
                    const std::optional<std::string>& selected_sha) {
    std::vector<GithubPrCommitSelectItem> items;
    items.reserve(commits.size() + 1);
    // An empty sha counts as no selection, here and for the commits below. A sha that is not among
    // the commits leaves every item unselected.
    items.push_back(GithubPrCommitSelectItem::all_changes(!selected_sha || selected_sha->empty()));
    for (const auto& commit : commits)
        items.push_back(GithubPrCommitSelectItem::from_commit(
            commit, selected_sha && !selected_sha->empty() && *selected_sha == commit.sha));
    return items;
}

std::optional<std::string> find_commit_for_link(std::span<const api::GithubPullRequestCommit> commits,
                                                std::string_view text) {
    text = utf8::trim_whitespace(text);
    if (text.empty()) return std::nullopt;
    for (const auto& commit : commits)
        if (text_case::equal_ignoring_ascii_case(commit.sha, text)) return commit.sha;
    const std::string lower = text_case::to_lower_ascii(text);
    const api::GithubPullRequestCommit* found = nullptr;
    // The whole list is walked even after a hit, to learn whether the text is ambiguous. With shas
    // "abc1..." and "abd2...", "abc" names the first, while "ab" fits both and gives none.
    for (const auto& commit : commits) {
        if (commit.sha.size() < lower.size()) continue;
        if (!text_case::equal_ignoring_ascii_case(std::string_view(commit.sha).substr(0, lower.size()),
                                                  lower))
            continue;
        if (found) return std::nullopt; // an abbreviation of two commits names neither
        found = &commit;
    }
    if (!found) return std::nullopt;
    return found->sha;
}

} // namespace nubex::workspace::github_pr_page
