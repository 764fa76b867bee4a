#pragma once

// Where a pull request stands, as the Overview's status box and people column tell it: who
// reviews it and how each reviewer stands, the review verdict, whether it merges cleanly, and
// whether the signed-in user was asked to review. Plain C++ over the loaded records.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/checks.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "workspace/github_pr_page/github_pr_types.h"

namespace nubex::workspace::github_pr_page {

using UserEntries = std::vector<api::GithubPullRequestFilterOptionUser>;

// Every requested reviewer, then every review author, in that order: the author left out
// (ASCII case), each person once (by the Unicode lower-cased login, spelled as first seen).
UserEntries collect_reviewers(const UserEntries& requested,
                              const std::vector<api::GithubPullRequestReview>& reviews,
                              std::string_view author_login);

struct StatusText {
    std::string title;
    std::string subtitle;
    bool operator==(const StatusText&) const = default;
};

// The review row: a readiness blocked for another reason than conflicts or a stale branch
// says "Review required" with its message; else the reviewers decide, each as
// `reviewer_status` has them (none: no row).
std::optional<StatusText>
review_status(const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
              const UserEntries& reviewers,
              const std::vector<api::GithubPullRequestReview>& reviews,
              const UserEntries& requested);

enum class ConflictKind { NoConflicts, Conflicts, OutOfDate, Merged };

struct ConflictStatus {
    ConflictKind kind = ConflictKind::NoConflicts;
    StatusText text;
    bool operator==(const ConflictStatus&) const = default;
};

std::optional<ConflictStatus>
conflict_status(bool merged, const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                const std::optional<api::GithubPullRequestChecksSummary>& checks);

// The banner "Your review has been requested...": an open pull request whose requested
// reviewers hold the viewer (ASCII case).
bool review_requested_of_viewer(const std::optional<api::GithubPullRequestDetails>& details,
                                const std::optional<std::string>& viewer_login);

// What the status box shows.
enum class StatusBoxShow { Nothing, Skeleton, Box };
StatusBoxShow status_box_show(bool anything, bool readiness_loading, bool checks_loading,
                              bool conversation_loading);

} // namespace nubex::workspace::github_pr_page
