#pragma once

// The rules behind the Overview's writes, as plain functions over the page's records: edited
// texts, upserts and restores of comments, reactions applied before the server answers and
// put back when it refuses, the merge form and its refusals, the review form, and the people
// and label pickers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/enums.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"

namespace nubex::workspace::github_pr_page {

// ---- comments and description ----

// The text to send for an edit: the new text trimmed, or none when it is empty or equal to
// the trimmed old text (nothing to send).
std::optional<std::string> edited_body(std::string_view new_text, std::string_view old_text);

// Replaces the comment with the same id in place (keeping its node id and reactions when the
// record has none) or appends it; reviews and labels: page_helpers.h.
void upsert_issue_comment(std::vector<api::GithubPullRequestIssueComment>& comments,
                          api::GithubPullRequestIssueComment comment);
void upsert_review_comment(std::vector<api::GithubPullRequestReviewComment>& comments,
                           api::GithubPullRequestReviewComment comment);

// A record taken out of its list before the server confirmed the deletion.
template <typename T> struct Removed {
    T record;
    std::size_t index = 0;
};

// Takes the record with `id` out of `list`; none when it is not there.
template <typename T>
std::optional<Removed<T>> remove_by_id(std::vector<T>& list, std::uint64_t id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != id) continue;
        Removed<T> removed{std::move(list[i]), i};
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return removed;
    }
    return std::nullopt;
}

// Puts a record back after a refused deletion, at its old index or the end when the list has
// become shorter; nothing when a record with its id is there again (a reload brought it).
template <typename T> void restore_removed(std::vector<T>& list, Removed<T> removed) {
    for (const auto& r : list) {
        if (r.id == removed.record.id) return;
    }
    const std::size_t at = std::min(removed.index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(removed.record));
}

// ---- reactions ----

using ReactionGroups = std::vector<api::GithubReactionGroup>;

// The groups after the viewer adds (`remove` false) or takes back one reaction, as the server
// will answer: the count moves by one, a group that reaches zero goes, a new kind is appended.
ReactionGroups toggled_reactions(const ReactionGroups& groups, api::GithubReactionContent content,
                                 bool remove);

// The subjects that carry reactions, looked up in this order: the pull request, its issue
// comments, its reviews, its review comments.
struct ReactionSubjects {
    api::GithubPullRequestDetails* details = nullptr;
    std::vector<api::GithubPullRequestIssueComment>* issue_comments = nullptr;
    std::vector<api::GithubPullRequestReview>* reviews = nullptr;
    std::vector<api::GithubPullRequestReviewComment>* review_comments = nullptr;
};

enum class ReactionSubjectKind { None, PullRequest, IssueComment, Review, ReviewComment };

// The groups of the first subject whose node id equals `node_id`; null when none has it.
ReactionGroups* find_reactions(const ReactionSubjects& subjects, std::string_view node_id,
                               ReactionSubjectKind* kind = nullptr);

// Replaces the groups of the subject with `node_id`; the kind of subject changed (None when
// no subject has that node id and nothing changed).
ReactionSubjectKind apply_reaction_groups(const ReactionSubjects& subjects,
                                          std::string_view node_id, ReactionGroups groups);

// A toggle shown before the server answered: what the subject showed before and after.
struct PendingReaction {
    std::string node_id;
    ReactionGroups before;
    ReactionGroups after;
};

// After a refused toggle: puts `before` back, but only while the subject still shows `after`
// (a reload or a newer answer wins). The kind of subject restored, or None.
ReactionSubjectKind restore_reaction(const ReactionSubjects& subjects,
                                     const PendingReaction& pending);

// ---- merge, branch and draft ----

// The method to keep selected for `readiness`: the user's choice while it is offered, else the
// readiness' default, else its first method, else merge. Without a readiness: the choice, or
// merge without one.
api::GithubPullRequestMergeMethod
settle_merge_method(const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                    std::optional<api::GithubPullRequestMergeMethod> chosen);

bool method_available(const api::GithubPullRequestMergeReadiness& readiness,
                      api::GithubPullRequestMergeMethod method);

// Why a merge may not be sent now, as the sentence to show, or none when it may. `has_details`
// says whether a pull request is loaded.
std::optional<std::string>
merge_refusal(bool has_details,
              const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
              api::GithubPullRequestMergeMethod method);

// The readiness shown after the pull request became a draft, without asking the server.
api::GithubPullRequestMergeReadiness
draft_merge_readiness(const std::optional<api::GithubPullRequestMergeReadiness>& previous,
                      std::string head_sha);

// An update-branch failure that only says the branch has no new commits to take.
bool is_already_up_to_date(std::string_view error_text);

// ---- reviews ----

using ReviewEvent = api::GithubPullRequestReviewEvent;

inline constexpr std::string_view AUTHOR_REVIEW_REFUSAL =
    "Pull request authors cannot approve or request changes on their own pull requests.";
inline constexpr std::string_view REVIEW_BODY_REQUIRED =
    "A review comment is required for this review type";

// The signed-in user wrote the pull request (logins compared ignoring ASCII case only).
bool viewer_is_author(const std::optional<std::string>& viewer_login,
                      std::string_view author_login);

// Why the review may not be sent, or none. The body is the text as typed.
std::optional<std::string> review_refusal(bool has_details, ReviewEvent event,
                                          std::string_view body, bool viewer_is_author);

// Whether the submit button is disabled for this form.
bool review_submit_disabled(bool has_details, bool submitting, ReviewEvent event,
                            std::string_view body, bool viewer_is_author);

// ---- people and labels ----

// The candidate whose login matches `text` (ASCII case only), in its own spelling and with its
// avatar; else the trimmed text without avatar.
api::GithubPullRequestFilterOptionUser
resolve_user_login(const std::vector<api::GithubPullRequestFilterOptionUser>& candidates,
                   std::string_view text);

// Replaces the first entry whose login matches (ASCII case) or appends.
void upsert_user_by_login(std::vector<api::GithubPullRequestFilterOptionUser>& users,
                          api::GithubPullRequestFilterOptionUser user);
// Takes out every entry whose login matches (ASCII case); the rest keep their order.
void remove_users_by_login(std::vector<api::GithubPullRequestFilterOptionUser>& users,
                           std::string_view login);
bool has_login(const std::vector<api::GithubPullRequestFilterOptionUser>& users,
               std::string_view login);

bool has_label(const std::vector<api::GithubPullRequestLabel>& labels, std::string_view name);
void remove_labels_by_name(std::vector<api::GithubPullRequestLabel>& labels, std::string_view name);

inline constexpr std::size_t MAX_LABEL_SUGGESTIONS = 8;
inline constexpr std::size_t MAX_USER_SUGGESTIONS = 6;

// At most eight options, in their order, that are not applied yet (ASCII case) and, for a
// query that is not blank, whose lower-cased text holds the trimmed, lower-cased query.
std::vector<std::string> label_suggestions(const std::vector<std::string>& options,
                                           const std::vector<api::GithubPullRequestLabel>& applied,
                                           std::string_view query);
// The same for logins, at most six: candidates not in `present`; the excluded login (the
// author, for reviewers) is left out of those six afterwards, so it costs a place.
std::vector<std::string>
user_suggestions(const std::vector<api::GithubPullRequestFilterOptionUser>& candidates,
                 const std::vector<api::GithubPullRequestFilterOptionUser>& present,
                 std::optional<std::string_view> excluded_login, std::string_view query);

} // namespace nubex::workspace::github_pr_page
