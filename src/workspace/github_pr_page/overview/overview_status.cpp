/*
 * Turns the loaded pull request records into the short verdicts the Overview shows, without
 * holding state or touching widgets. collect_reviewers builds the list of people that
 * review_status then judges one by one, while conflict_status works from the merge readiness and
 * falls back on the checks summary. Both verdict functions return no value when the records give
 * them nothing to say, and the caller then leaves that row out.
 */
#include "workspace/github_pr_page/overview/overview_status.h"

#include "core/text_case.h"
#include "core/utf8.h"

#include <algorithm>
#include <set>

namespace nubex::workspace::github_pr_page {

using text_case::equal_ignoring_ascii_case;

// Requested reviewers go first, so for somebody who was both asked and has reviewed, the requested
// record supplies the spelling and the avatar: a request for "Alice" and a review by "alice" give
// one entry, "Alice".
UserEntries collect_reviewers(const UserEntries& requested,
                              const std::vector<api::GithubPullRequestReview>& reviews,
                              std::string_view author_login) {
    UserEntries result;
    std::set<std::string> seen;
    auto take = [&](const std::string& login, const std::optional<std::string>& avatar) {
        if (equal_ignoring_ascii_case(login, author_login)) return;
        if (!seen.insert(text_case::to_lower(login)).second) return;
        result.push_back({login, avatar});
    };
    for (const auto& r : requested)
        take(r.login, r.avatar_url);
    for (const auto& review : reviews) {
        // A review may come without a user; such a review adds nobody.
        if (review.user) take(review.user->login, review.user->avatar_url);
    }
    return result;
}

namespace {

// Trimmed and lower-cased, so that " Dirty " equals the "dirty" its callers test for.
std::string mergeable_state_of(const api::GithubPullRequestMergeReadiness& readiness) {
    return text_case::to_lower_ascii(utf8::trim_whitespace(readiness.mergeable_state.value_or("")));
}

} // namespace

std::optional<StatusText>
review_status(const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
              const UserEntries& reviewers,
              const std::vector<api::GithubPullRequestReview>& reviews,
              const UserEntries& requested) {
    if (readiness && readiness->status == api::GithubPullRequestMergeReadinessStatus::Blocked) {
        const std::string state = mergeable_state_of(*readiness);
        // Conflicts and a stale branch get their own row from conflict_status, so for these two
        // the blocked readiness is passed over and the reviewers decide.
        if (state != "dirty" && state != "behind")
            return StatusText{"Review required", readiness->message};
    }
    if (reviewers.empty()) return std::nullopt;
    bool approved = false;
    for (const auto& r : reviewers) {
        const ReviewerStatus s = reviewer_status(reviews, r.login, requested);
        // One request for changes settles the verdict at once, whatever the others said: an
        // approval plus a request for changes gives "Changes requested". The status box picks its
        // mark by comparing this title and "Changes approved", so the wording has to change in
        // both places.
        if (s == ReviewerStatus::ChangesRequested) {
            return StatusText{"Changes requested", "Some reviewers have requested changes."};
        }
        approved = approved || s == ReviewerStatus::Approved;
    }
    if (approved) return StatusText{"Changes approved", "Pull request has been approved."};
    return StatusText{"Review required", "Awaiting review from requested reviewers."};
}

std::optional<ConflictStatus>
conflict_status(bool merged, const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                const std::optional<api::GithubPullRequestChecksSummary>& checks) {
    if (merged) {
        return ConflictStatus{ConflictKind::Merged,
                              {"Pull request successfully merged and closed",
                               "You're all set - the branch has been merged."}};
    }
    // A readiness settles the row alone; the checks summary further down is consulted only without
    // one.
    if (readiness) {
        const std::string state = mergeable_state_of(*readiness);
        if (state == "behind") {
            return ConflictStatus{ConflictKind::OutOfDate,
                                  {"Branch is out of date", "Update this branch before merging."}};
        }
        if (state == "dirty") {
            return ConflictStatus{
                ConflictKind::Conflicts,
                {"Merge conflicts detected", "Resolve conflicts before continuing."}};
        }
        return ConflictStatus{
            ConflictKind::NoConflicts,
            {"No conflicts with base branch", "Merging can be performed automatically."}};
    }
    if (checks && checks->requires_up_to_date_branch) {
        return ConflictStatus{ConflictKind::OutOfDate,
                              {"Branch is out of date",
                               "The base branch rules require this pull request to be up to date "
                               "before merging."}};
    }
    return std::nullopt;
}

bool review_requested_of_viewer(const std::optional<api::GithubPullRequestDetails>& details,
                                const std::optional<std::string>& viewer_login) {
    if (!details || !viewer_login || details->state != api::GithubPullRequestState::Open)
        return false;
    const auto& requested = details->requested_reviewers;
    return std::any_of(requested.begin(), requested.end(), [&](const auto& u) {
        return equal_ignoring_ascii_case(u.login, *viewer_login);
    });
}

StatusBoxShow status_box_show(bool anything, bool readiness_loading, bool checks_loading,
                              bool conversation_loading) {
    // Anything already known outranks loading, so a reload does not swap a filled box for the
    // skeleton.
    if (anything) return StatusBoxShow::Box;
    if (readiness_loading || checks_loading || conversation_loading) return StatusBoxShow::Skeleton;
    return StatusBoxShow::Nothing;
}

} // namespace nubex::workspace::github_pr_page
