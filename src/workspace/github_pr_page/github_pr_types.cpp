/*
 * Converts pull-request references between their parts, the app's own routes and GitHub web
 * addresses, and holds small rules on reviews and merge state. The functions keep no state, and a
 * text that does not fit gives an empty optional instead of an error. `pull_request_route` and
 * `pull_request_from_route` are a pair: what the first encodes the second decodes, so a change to
 * one needs the other.
 */
#include "workspace/github_pr_page/github_pr_types.h"

#include <charconv>

#include "api/request.h"
#include "core/percent_decoding.h"
#include "core/relative_time.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "ui/github_url.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::github_pr_page {

std::optional<GithubPrRef> GithubPrRef::from_parts(std::string owner, std::string repo) {
    if (utf8::trim_whitespace(owner).empty() || utf8::trim_whitespace(repo).empty())
        return std::nullopt;
    return GithubPrRef{std::move(owner), std::move(repo)};
}

// A comment counts only when there is neither an approval nor a change request, however new it is.
// With an approval at 10:00, a change request at 09:00 and a comment at 11:00, the result is
// Approved.
ReviewerStatus reviewer_status(const std::vector<api::GithubPullRequestReview>& reviews,
                               std::string_view login,
                               const std::vector<api::GithubPullRequestFilterOptionUser>& requested) {
    using State = api::GithubPullRequestReviewState;
    for (const auto& user : requested)
        if (text_case::equal_ignoring_ascii_case(user.login, login)) return ReviewerStatus::Pending;

    // These views point into the strings of `reviews`, so nothing is copied; they must not outlive
    // this call.
    std::optional<std::string_view> approved, changes, commented;
    const auto keep_latest = [](std::optional<std::string_view>& slot, std::string_view time) {
        if (!slot || relative_time::compare_timestamps(time, *slot) > 0) slot = time;
    };
    for (const auto& review : reviews) {
        // Without an author the review cannot be matched to `login`, and without a submission time
        // it cannot be ordered.
        if (!review.user || !review.submitted_at) continue;
        if (!text_case::equal_ignoring_ascii_case(review.user->login, login)) continue;
        switch (review.state) {
        case State::Approved:
            keep_latest(approved, *review.submitted_at);
            break;
        case State::ChangesRequested:
            keep_latest(changes, *review.submitted_at);
            break;
        case State::Commented:
            keep_latest(commented, *review.submitted_at);
            break;
        // Neither state fills a slot, and neither clears what another review by the same person
        // put there.
        case State::Dismissed:
        case State::Pending:
            break;
        }
    }
    if (approved && changes)
        return relative_time::compare_timestamps(*approved, *changes) <= 0
                   ? ReviewerStatus::ChangesRequested
                   : ReviewerStatus::Approved;
    if (approved) return ReviewerStatus::Approved;
    if (changes) return ReviewerStatus::ChangesRequested;
    if (commented) return ReviewerStatus::Commented;
    return ReviewerStatus::Pending;
}

// For owner "o", repo "r" and number 7, the Changes tab gives "/github/o/r/pull/7/changes" and the
// Overview the same without "/changes".
std::string pull_request_route(const PrRef& ref, GithubPrTab tab) {
    std::string route = "/github/" + api::encode_path_segment(ref.owner) + "/" +
                        api::encode_path_segment(ref.repo) + "/pull/" + std::to_string(ref.number);
    if (tab == GithubPrTab::Changes) route += "/changes";
    return route;
}

std::optional<RoutedPullRequest> pull_request_from_route(std::string_view path) {
    const auto match = navigation::match_route(navigation::normalize_path(path));
    if (!match) return std::nullopt;
    const std::string* owner = match->param("owner");
    const std::string* repo = match->param("repo");
    const std::string* number = match->param("number");
    if (!owner || !repo || !number) return std::nullopt;
    // The route holds the names encoded as path segments (`pull_request_route`).
    RoutedPullRequest routed;
    // Decoding comes before the name check, so the check sees the real characters: an encoded
    // slash becomes a slash only here.
    routed.ref.owner = percent_decode(*owner);
    routed.ref.repo = percent_decode(*repo);
    if (!ui::is_github_path_name(routed.ref.owner) || !ui::is_github_path_name(routed.ref.repo))
        return std::nullopt;
    // The number must fill the whole segment: "12x" stops at the "x" and is refused, as are an
    // empty text, a sign and a value beyond 64 bits.
    const char* end = number->data() + number->size();
    const auto [ptr, ec] = std::from_chars(number->data(), end, routed.ref.number);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    // Only "changes" names a tab of its own; any other segment shows the overview.
    if (const std::string* tab = match->param("tab"); tab && *tab == "changes")
        routed.tab = GithubPrTab::Changes;
    return routed;
}

std::string github_web_origin() {
    return "https://" + std::string(ui::github_web_host);
}

std::string pull_request_web_url(std::string_view owner, std::string_view repo,
                                 std::uint64_t number) {
    return github_web_origin() + "/" + std::string(owner) + "/" + std::string(repo) + "/pull/" +
           std::to_string(number);
}

bool has_merge_conflicts(const std::optional<api::GithubPullRequestMergeReadiness>& readiness) {
    // Readiness that has not arrived, or has no state, counts as no conflict. " Dirty " counts as
    // one.
    if (!readiness || !readiness->mergeable_state) return false;
    return text_case::equal_ignoring_ascii_case(utf8::trim_whitespace(*readiness->mergeable_state),
                                                "dirty");
}

} // namespace nubex::workspace::github_pr_page
