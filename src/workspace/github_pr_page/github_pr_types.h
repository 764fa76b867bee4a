#pragma once

// The values the pull-request page hands around: its tabs, the pull request it shows, what an
// opener asks it to show, and the small pure rules the page and its views share. No Qt here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_requests.h"

namespace nubex::workspace::github_pr_page {

// The page's two tabs. Stored as a number: any other value is neither tab.
enum class GithubPrTab : std::uint64_t { Overview = 0, Changes = 1 };

// The (owner, repo) pair an opener hands over and the page passes on to a pull request opened
// from a link inside it.
struct GithubPrRef {
    std::string owner;
    std::string repo;
    bool operator==(const GithubPrRef&) const = default;

    // None when either text is empty after trimming Unicode white space; otherwise both texts
    // as given, untrimmed.
    static std::optional<GithubPrRef> from_parts(std::string owner, std::string repo);
};

// The pull request on show.
struct PrRef {
    std::string owner;
    std::string repo;
    std::uint64_t number = 0;
    bool operator==(const PrRef&) const = default;
};

// What an opener asks the page to show besides the pull request itself.
struct PrOpenTarget {
    std::optional<std::uint64_t> review_comment_id;
    bool open_files = false;
    // What the opener already has of the pull request (the record it just created): the
    // header shows it until the details arrive.
    std::optional<api::GithubPullRequest> summary;

    // Changes when a comment or the files are asked for, else Overview.
    GithubPrTab tab() const {
        return review_comment_id || open_files ? GithubPrTab::Changes : GithubPrTab::Overview;
    }
};

// An open asked for while no pull-request page existed: the route was set, and the page takes
// the rest (the record the opener has, the origin) when it follows that route.
struct PendingPrOpen {
    PrRef ref;
    PrOpenTarget target;
    std::optional<GithubPrRef> origin;
};

enum class ReviewerStatus : std::uint8_t { Pending = 0, Approved = 1, Commented = 2, ChangesRequested = 3 };

// A reviewer's status from the submitted reviews: requested again means Pending; otherwise the
// latest approval against the latest change request (a tie is a change request), then
// comments, then Pending. Logins compare ignoring ASCII case; times compare as texts.
ReviewerStatus reviewer_status(const std::vector<api::GithubPullRequestReview>& reviews,
                               std::string_view login,
                               const std::vector<api::GithubPullRequestFilterOptionUser>& requested);

// How a local clone of the pull request's repository stands against the pull request.
enum class LocalProjectState : std::uint8_t {
    Unavailable,
    OtherBranch,
    AtPrHead,
    PrBranchNotAtHead,
    PrBranchNotAtHeadWithChanges,
};

// The route of a pull request: "/github/{owner}/{repo}/pull/{number}", and "/changes" after it
// for the Changes tab. Owner and repo are one segment each whatever they hold.
std::string pull_request_route(const PrRef& ref, GithubPrTab tab);

// The pull request a route names, with its tab: none for any other route, and for owners or
// repository names that GitHub would not accept.
struct RoutedPullRequest {
    PrRef ref;
    GithubPrTab tab = GithubPrTab::Overview;
};
std::optional<RoutedPullRequest> pull_request_from_route(std::string_view path);

// The origin of GitHub's web site ("https://github.com").
std::string github_web_origin();
// The pull request's page on GitHub's web site.
std::string pull_request_web_url(std::string_view owner, std::string_view repo, std::uint64_t number);

// "dirty" as the merge readiness's mergeable state, trimmed and in any ASCII case.
bool has_merge_conflicts(const std::optional<api::GithubPullRequestMergeReadiness>& readiness);

} // namespace nubex::workspace::github_pr_page
