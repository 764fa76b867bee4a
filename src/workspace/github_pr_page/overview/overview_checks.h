#pragma once

// The checks of the pull request's head commit as the Overview shows them: one flat row per
// reported check (failures first), the verdict and counts lines, the ring's segments and the
// duration labels. Plain C++; times are read against a given "now".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/checks.h"

namespace nubex::workspace::github_pr_page {

struct CheckRow {
    std::string id; // the row's object name after "github-pr-overview-check-row-"
    std::string name;
    std::optional<std::string> detail;
    std::optional<std::string> app_name;
    std::optional<std::string> app_slug;
    std::optional<std::string> app_avatar_url;
    // Where a click leads; opened only through the platform's URL opening, which refuses
    // anything but web and mail links (a third-party CI may send any text here).
    std::optional<std::string> url;
    std::optional<std::string> duration;
    api::GithubCheckState state = api::GithubCheckState::Pending;
    bool operator==(const CheckRow&) const = default;
};

std::vector<CheckRow> build_check_rows(const api::GithubPullRequestChecksSummary& summary,
                                       std::chrono::system_clock::time_point now);

// "45s", "1m 30s", "2h", "1d 1h"; none without a readable start, without a readable end of a
// finished check, or for a negative span. A pending check runs until `now`.
std::optional<std::string> check_duration_label(const std::optional<std::string>& start,
                                                const std::optional<std::string>& end,
                                                api::GithubCheckState state,
                                                std::chrono::system_clock::time_point now);

std::string checks_verdict(const api::GithubPullRequestChecksSummary& summary);
std::string checks_counts(const api::GithubPullRequestChecksSummary& summary);

// The badge of a check's app: its avatar picture, the GitHub logo, or one letter.
struct CheckBadge {
    std::optional<std::string> avatar_url;
    bool github_logo = false;
    std::string letter;
};
CheckBadge check_badge(const CheckRow& row);

// One arc of the ring: its state and its share of the circle, in radians from the top,
// clockwise, already shortened at both ends.
struct RingSegment {
    std::optional<api::GithubCheckState> state; // none: the neutral ring of no checks
    double start = 0;
    double span = 0;
};
std::vector<RingSegment> ring_segments(const api::GithubPullRequestChecksSummary& summary);

} // namespace nubex::workspace::github_pr_page
