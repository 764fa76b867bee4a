/*
 * Holds the decisions behind the pull request page's actions and works out what an edit leaves
 * behind, without widgets or requests. The functions keep no state: they work on the lists,
 * details or readiness passed in, and either change them in place or return a new value. From the
 * refusal functions an empty optional means the action may go ahead, otherwise it holds the text
 * to show. Logins and label names are compared through login_matches(), so lookup, insertion,
 * removal and suggestions agree on what counts as the same name.
 */
#include "workspace/github_pr_page/overview/overview_rules.h"

#include "core/text_case.h"
#include "core/utf8.h"

#include <algorithm>

namespace nubex::workspace::github_pr_page {

using api::GithubPullRequestMergeMethod;
using api::GithubPullRequestMergeReadiness;

namespace {

// A replacing record keeps the old node id and reactions when it comes without them.
template <typename T> void upsert_by_id(std::vector<T>& list, T record) {
    // A known id is replaced where it stands, so an edited comment keeps its place in the
    // conversation; an unknown one goes to the end.
    for (auto& old : list) {
        if (old.id != record.id) continue;
        if (record.node_id.empty()) record.node_id = old.node_id;
        if (record.reactions.empty()) record.reactions = old.reactions;
        old = std::move(record);
        return;
    }
    list.push_back(std::move(record));
}

template <typename T> ReactionGroups* find_in(std::vector<T>* list, std::string_view node_id) {
    // A list may be absent; it then counts as one without a match. The returned pointer leads into
    // the list and is good only until the list changes.
    if (!list) return nullptr;
    for (auto& r : *list) {
        if (r.node_id == node_id) return &r.reactions;
    }
    return nullptr;
}

// Ignores case for ASCII letters only: "Dev-One" equals "dev-one", while other letters must match
// exactly.
bool login_matches(std::string_view a, std::string_view b) {
    return text_case::equal_ignoring_ascii_case(a, b);
}

} // namespace

// Returns the trimmed text to save, or nothing when there is no edit to send. Both sides are
// trimmed, so " fixed " against "fixed" counts as unchanged, and a blank text is never saved.
std::optional<std::string> edited_body(std::string_view new_text, std::string_view old_text) {
    const auto text = utf8::trim_whitespace(new_text);
    if (text.empty() || text == utf8::trim_whitespace(old_text)) return std::nullopt;
    return std::string(text);
}

void upsert_issue_comment(std::vector<api::GithubPullRequestIssueComment>& comments,
                          api::GithubPullRequestIssueComment comment) {
    upsert_by_id(comments, std::move(comment));
}

void upsert_review_comment(std::vector<api::GithubPullRequestReviewComment>& comments,
                           api::GithubPullRequestReviewComment comment) {
    upsert_by_id(comments, std::move(comment));
}

// Works on a copy, so the caller can keep the old groups for undoing. Repeating a call changes
// nothing: adding counts only if the viewer has not reacted yet, removing only if they have.
ReactionGroups toggled_reactions(const ReactionGroups& groups, api::GithubReactionContent content,
                                 bool remove) {
    ReactionGroups out = groups;
    const auto it =
        std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.content == content; });
    if (remove) {
        if (it == out.end() || !it->viewer_has_reacted) return out;
        it->viewer_has_reacted = false;
        // A group without reactions is not kept: removing from a count of 1 erases it, from 3
        // leaves 2.
        if (it->count <= 1)
            out.erase(it);
        else
            --it->count;
        return out;
    }
    if (it == out.end()) {
        out.push_back({content, 1, true});
    } else if (!it->viewer_has_reacted) {
        it->viewer_has_reacted = true;
        ++it->count;
    }
    return out;
}

// Searches the details first, then issue comments, reviews and review comments, and stops at the
// first match. `kind` may be null; otherwise it is set on every path, to None when nothing
// matches.
ReactionGroups* find_reactions(const ReactionSubjects& subjects, std::string_view node_id,
                               ReactionSubjectKind* kind) {
    auto found = [&](ReactionGroups* groups, ReactionSubjectKind k) {
        if (kind) *kind = groups ? k : ReactionSubjectKind::None;
        return groups;
    };
    if (subjects.details && subjects.details->node_id == node_id) {
        return found(&subjects.details->reactions, ReactionSubjectKind::PullRequest);
    }
    if (auto* g = find_in(subjects.issue_comments, node_id)) {
        return found(g, ReactionSubjectKind::IssueComment);
    }
    if (auto* g = find_in(subjects.reviews, node_id)) return found(g, ReactionSubjectKind::Review);
    return found(find_in(subjects.review_comments, node_id), ReactionSubjectKind::ReviewComment);
}

// Returns which kind of record was changed, or None if the subject is not among those given; the
// groups are then dropped.
ReactionSubjectKind apply_reaction_groups(const ReactionSubjects& subjects,
                                          std::string_view node_id, ReactionGroups groups) {
    auto kind = ReactionSubjectKind::None;
    if (auto* target = find_reactions(subjects, node_id, &kind)) *target = std::move(groups);
    return kind;
}

ReactionSubjectKind restore_reaction(const ReactionSubjects& subjects,
                                     const PendingReaction& pending) {
    auto kind = ReactionSubjectKind::None;
    auto* target = find_reactions(subjects, pending.node_id, &kind);
    // Undoes the change only while the groups are still what it left behind. If a count went from
    // 2 to 3 and a reload has since made it 5, the 5 stays and None is returned.
    if (!target || *target != pending.after) return ReactionSubjectKind::None;
    *target = pending.before;
    return kind;
}

bool method_available(const GithubPullRequestMergeReadiness& readiness,
                      GithubPullRequestMergeMethod method) {
    return std::find(readiness.available_methods.begin(), readiness.available_methods.end(),
                     method) != readiness.available_methods.end();
}

// Picks in order: the user's choice if it is available, the default, the first available method,
// then Merge. Until readiness is known the choice is kept unchecked, so it is not lost during
// loading.
GithubPullRequestMergeMethod
settle_merge_method(const std::optional<GithubPullRequestMergeReadiness>& readiness,
                    std::optional<GithubPullRequestMergeMethod> chosen) {
    if (!readiness) return chosen.value_or(GithubPullRequestMergeMethod::Merge);
    if (chosen && method_available(*readiness, *chosen)) return *chosen;
    if (readiness->default_method) return *readiness->default_method;
    if (!readiness->available_methods.empty()) return readiness->available_methods.front();
    return GithubPullRequestMergeMethod::Merge;
}

// The checks run from the most basic to the most specific, and the first that fails gives the
// text. The method is tested before can_merge_now, so an unavailable method hides the readiness
// message.
std::optional<std::string>
merge_refusal(bool has_details, const std::optional<GithubPullRequestMergeReadiness>& readiness,
              GithubPullRequestMergeMethod method) {
    if (!has_details) return "No pull request selected";
    if (!readiness) return "Merge readiness is not available yet.";
    if (!method_available(*readiness, method)) return "No merge method is available.";
    if (!readiness->can_merge_now) return readiness->message;
    return std::nullopt;
}

GithubPullRequestMergeReadiness
draft_merge_readiness(const std::optional<GithubPullRequestMergeReadiness>& previous,
                      std::string head_sha) {
    GithubPullRequestMergeReadiness r;
    r.status = api::GithubPullRequestMergeReadinessStatus::Draft;
    r.message = "This pull request is still marked as a draft.";
    r.current_head_sha = std::move(head_sha);
    r.can_merge_now = false;
    r.mergeable_state = "draft";
    r.viewer_can_merge = previous ? previous->viewer_can_merge : true;
    r.auto_merge_enabled = previous ? previous->auto_merge_enabled : false;
    r.rebaseable = previous ? previous->rebaseable : std::nullopt;
    return r;
}

// Recognises the case by the wording of the error, lowered first so that capitals do not matter. A
// different wording is treated as an ordinary error.
bool is_already_up_to_date(std::string_view error_text) {
    return text_case::to_lower_ascii(error_text).find("no new commits") != std::string::npos;
}

bool viewer_is_author(const std::optional<std::string>& viewer_login,
                      std::string_view author_login) {
    return viewer_login && login_matches(*viewer_login, author_login);
}

// An author may only comment, and that is checked before the body: an author requesting changes
// with an empty body is told about authorship, not about the missing text.
std::optional<std::string> review_refusal(bool has_details, ReviewEvent event,
                                          std::string_view body, bool is_author) {
    if (!has_details) return "No pull request selected";
    if (event != ReviewEvent::Comment && is_author) return std::string(AUTHOR_REVIEW_REFUSAL);
    // Only an approval may go without a body; one made of spaces counts as empty.
    if (event != ReviewEvent::Approve && utf8::trim_whitespace(body).empty()) {
        return std::string(REVIEW_BODY_REQUIRED);
    }
    return std::nullopt;
}

// Shares its conditions with review_refusal(), so the button is disabled exactly when a submission
// would be refused or one is already running.
bool review_submit_disabled(bool has_details, bool submitting, ReviewEvent event,
                            std::string_view body, bool is_author) {
    return submitting || review_refusal(has_details, event, body, is_author).has_value();
}

// Typing " DEV-one " finds the candidate "dev-one" and returns it with its own spelling and
// avatar. Text that matches nobody becomes a user with that login and no avatar, so people outside
// the candidates can be named; blank text can give an empty login.
api::GithubPullRequestFilterOptionUser
resolve_user_login(const std::vector<api::GithubPullRequestFilterOptionUser>& candidates,
                   std::string_view text) {
    const auto typed = utf8::trim_whitespace(text);
    for (const auto& c : candidates) {
        if (login_matches(c.login, typed)) return c;
    }
    return {std::string(typed), std::nullopt};
}

// Replaces the first match in place, so adding somebody who is already listed creates no duplicate
// and takes over the new record's spelling and avatar.
void upsert_user_by_login(std::vector<api::GithubPullRequestFilterOptionUser>& users,
                          api::GithubPullRequestFilterOptionUser user) {
    for (auto& u : users) {
        if (!login_matches(u.login, user.login)) continue;
        u = std::move(user);
        return;
    }
    users.push_back(std::move(user));
}

void remove_users_by_login(std::vector<api::GithubPullRequestFilterOptionUser>& users,
                           std::string_view login) {
    // Removes every match, and does nothing if there is none.
    std::erase_if(users, [&](const auto& u) { return login_matches(u.login, login); });
}

bool has_login(const std::vector<api::GithubPullRequestFilterOptionUser>& users,
               std::string_view login) {
    return std::any_of(users.begin(), users.end(),
                       [&](const auto& u) { return login_matches(u.login, login); });
}

bool has_label(const std::vector<api::GithubPullRequestLabel>& labels, std::string_view name) {
    return std::any_of(labels.begin(), labels.end(),
                       [&](const auto& l) { return login_matches(l.name, name); });
}

void remove_labels_by_name(std::vector<api::GithubPullRequestLabel>& labels,
                           std::string_view name) {
    std::erase_if(labels, [&](const auto& l) { return login_matches(l.name, name); });
}

// Keeps the order of `options` and stops at the limit. Applied labels are skipped before they
// count, so they take no room from the others.
std::vector<std::string> label_suggestions(const std::vector<std::string>& options,
                                           const std::vector<api::GithubPullRequestLabel>& applied,
                                           std::string_view query) {
    const std::string q = text_case::to_lower(utf8::trim_whitespace(query));
    std::vector<std::string> out;
    for (const auto& name : options) {
        if (out.size() == MAX_LABEL_SUGGESTIONS) break;
        if (has_label(applied, name) || !text_case::lower_contains(name, q)) continue;
        out.push_back(name);
    }
    return out;
}

// Filters like label_suggestions(), by login and leaving out those already present.
// `excluded_login` is optional and drops one more person from the result.
std::vector<std::string>
user_suggestions(const std::vector<api::GithubPullRequestFilterOptionUser>& candidates,
                 const std::vector<api::GithubPullRequestFilterOptionUser>& present,
                 std::optional<std::string_view> excluded_login, std::string_view query) {
    const std::string q = text_case::to_lower(utf8::trim_whitespace(query));
    std::vector<std::string> out;
    for (const auto& c : candidates) {
        if (out.size() == MAX_USER_SUGGESTIONS) break;
        if (has_login(present, c.login) || !text_case::lower_contains(c.login, q)) continue;
        out.push_back(c.login);
    }
    if (excluded_login) {
        std::erase_if(out, [&](const auto& l) { return login_matches(l, *excluded_login); });
    }
    return out;
}

} // namespace nubex::workspace::github_pr_page
