/*
 * Sorts issues and pull requests into their state lists and decides which rows a typed search
 * keeps. A search takes two steps: the record's texts are joined into one lower-cased string, then
 * a trimmed, lower-cased query is looked up in it and compared with the number. The two steps are
 * separate so that a caller can keep the joined string and repeat only the second; the functions
 * taking a whole record do both at once.
 */
#include "workspace/github_repo_page/list_rules.h"

#include "api/github_shared.h"
#include "core/text_case.h"
#include "core/utf8.h"

namespace nubex::workspace::github_repo_page {

namespace {

bool is_blank(std::string_view text) { return utf8::trim_whitespace(text).empty(); }

void add_field(std::string& out, std::string_view field) {
    out += text_case::to_lower(field);
    out.push_back('\0');
}

} // namespace

// An index of 7 gives Open, so no index is out of range.
IssueStateTab issue_state_tab_of(std::uint64_t index) {
    if (index == 1) return IssueStateTab::Closed;
    if (index == 2) return IssueStateTab::NotPlanned;
    return IssueStateTab::Open;
}

PrListTab pr_list_tab_of(std::uint64_t index) {
    if (index == 1) return PrListTab::Merged;
    if (index == 2) return PrListTab::Closed;
    return PrListTab::Open;
}

IssueStateTab issue_state_list(const api::GithubIssue& issue) {
    // Tested before the reason, so an open issue stays in the Open list whatever reason it
    // carries.
    if (issue.state == "open") return IssueStateTab::Open;
    if (issue.state_reason == api::GithubIssueStateReason::NotPlanned ||
        issue.state_reason == api::GithubIssueStateReason::Duplicate)
        return IssueStateTab::NotPlanned;
    return IssueStateTab::Closed;
}

PrListTab pull_request_state_list(const api::GithubPullRequest& pull_request) {
    // The merge time comes first because a merged pull request is also reported as closed.
    if (pull_request.merged_at) return PrListTab::Merged;
    if (pull_request.state == api::GithubPullRequestState::Closed) return PrListTab::Closed;
    return PrListTab::Open;
}

std::string issue_user_display_name(const std::optional<api::GithubIssueUser>& user) {
    if (!user) return "unknown";
    if (user->name && !is_blank(*user->name)) return *user->name;
    if (!is_blank(user->login)) return user->login;
    return "unknown";
}

// An issue titled "Fix A" with the label "Bug" and no user gives "fix a", NUL, "bug", NUL. A
// missing user adds no field, so the "unknown" shown for it is not searchable.
std::string issue_search_text(const api::GithubIssue& issue) {
    std::string out;
    add_field(out, issue.title);
    for (const auto& label : issue.labels) add_field(out, label.name);
    if (issue.user) {
        add_field(out, issue.user->login);
        if (issue.user->name) add_field(out, *issue.user->name);
    }
    return out;
}

std::string pull_request_search_text(const api::GithubPullRequest& pull_request) {
    std::string out;
    add_field(out, pull_request.title);
    // Searches the author as displayed, not the raw login.
    add_field(out, api::github_shared::author_display_name(pull_request.author.login));
    for (const auto& label : pull_request.labels) add_field(out, label.name);
    return out;
}

bool search_text_matches(std::string_view search_text, std::uint64_t number,
                         std::string_view lower_query) {
    // Expects a query already trimmed and lower-cased; capitals in it would not be found in the
    // lowered text.
    return lower_query.empty() || search_text.find(lower_query) != std::string_view::npos ||
           api::github_shared::number_matches_query(number, lower_query);
}

bool issue_matches_query(const api::GithubIssue& issue, std::string_view query) {
    const std::string lower = text_case::to_lower(utf8::trim_whitespace(query));
    return search_text_matches(issue_search_text(issue), issue.number, lower);
}

bool pull_request_matches_query(const api::GithubPullRequest& pull_request,
                                std::string_view query) {
    const std::string lower = text_case::to_lower(utf8::trim_whitespace(query));
    return search_text_matches(pull_request_search_text(pull_request), pull_request.number, lower);
}

bool searchable_item_matches(std::string_view title, std::string_view typed) {
    const std::string lower = text_case::to_lower(utf8::trim_whitespace(typed));
    return lower.empty() || text_case::lower_contains(title, lower);
}

IssueIconKind issue_icon_kind(const api::GithubIssue& issue) {
    // Looser than issue_state_list: the case of the state is ignored, and a reopened issue counts
    // as open whatever its state says.
    if (text_case::equal_ignoring_ascii_case(issue.state, "open") ||
        issue.state_reason == api::GithubIssueStateReason::Reopened)
        return IssueIconKind::Open;
    if (issue.state_reason == api::GithubIssueStateReason::NotPlanned ||
        issue.state_reason == api::GithubIssueStateReason::Duplicate)
        return IssueIconKind::NotPlanned;
    return IssueIconKind::Closed;
}

} // namespace nubex::workspace::github_repo_page
