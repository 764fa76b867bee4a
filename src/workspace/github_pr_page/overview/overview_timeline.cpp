/*
 * Merges a pull request's commits, issue comments, reviews and review comments into one list
 * ordered by time. Comments and reviews are first turned into events, and reviews with nothing to
 * show are left out. Review comments are grouped into threads by following their reply links to a
 * root, and each thread becomes one event placed at its head's time. `build_timeline` then sorts
 * everything, with tie-breaks that do not depend on the order of the input. The functions share no
 * mutable state.
 */
#include "workspace/github_pr_page/overview/overview_timeline.h"

#include "core/relative_time.h"
#include "core/utf8.h"

#include <algorithm>
#include <unordered_map>

namespace nubex::workspace::github_pr_page {

namespace {

using api::GithubPullRequestReviewState;

// The moments the texts name, whatever zone or fraction they are written with.
int compare_times(std::string_view a, std::string_view b) {
    return relative_time::compare_timestamps(a, b);
}

const std::string& commit_time(const api::GithubPullRequestCommit& commit) {
    // Returned by reference when a commit has neither time, so it must outlive the call.
    static const std::string none;
    if (commit.committed_at) return *commit.committed_at;
    if (commit.authored_at) return *commit.authored_at;
    return none;
}

// Breaks ties between entries of the same moment: commits get 0 and come first, events follow in
// the order of their `Kind` values. Reordering that enum changes the timeline.
int rank(const TimelineEntry& entry) {
    if (const auto* event = std::get_if<TimelineEvent>(&entry)) {
        return static_cast<int>(event->kind) + 1;
    }
    return 0;
}

const std::string& entry_time(const TimelineEntry& entry) {
    if (const auto* event = std::get_if<TimelineEvent>(&entry)) return event->timestamp;
    return commit_time(std::get<api::GithubPullRequestCommit>(entry));
}

} // namespace

namespace {

using ParentMap = std::unordered_map<std::uint64_t, std::optional<std::uint64_t>>;

ParentMap parents_of(const std::vector<api::GithubPullRequestReviewComment>& comments) {
    ParentMap parent;
    parent.reserve(comments.size());
    for (const auto& c : comments)
        parent.emplace(c.id, c.in_reply_to_id);
    return parent;
}

// The same walk as the Changes tab's threads: a chain that reaches a comment not loaded makes
// the starting comment a root of its own; a loop of reply links ends after 64 steps.
std::uint64_t root_in(const ParentMap& parent, std::uint64_t comment_id) {
    constexpr int MAX_STEPS = 64;
    std::uint64_t id = comment_id;
    // With links 3 to 2 to 1, all three give 1. If 1 is not loaded, 3 gives 3 and 2 gives 2, so
    // they become separate threads. A comment that names itself as parent counts as a root.
    for (int steps = 0; steps < MAX_STEPS; ++steps) {
        const auto it = parent.find(id);
        if (it == parent.end()) return comment_id;
        if (!it->second || *it->second == id) break;
        if (!parent.contains(*it->second)) return comment_id;
        id = *it->second;
    }
    return id;
}

} // namespace

std::string shown_comment_body(std::string_view body) {
    const auto text = utf8::trim_whitespace(body);
    return std::string(text.empty() ? NO_COMMENT_BODY : text);
}

std::uint64_t thread_root_id(const std::vector<api::GithubPullRequestReviewComment>& comments,
                             std::uint64_t comment_id) {
    // Builds the whole map for a single lookup; `review_thread_events` builds it once and shares
    // it among its comments.
    return root_in(parents_of(comments), comment_id);
}

std::vector<TimelineEvent>
issue_comment_events(const std::vector<api::GithubPullRequestIssueComment>& comments) {
    std::vector<TimelineEvent> events;
    events.reserve(comments.size());
    for (const auto& c : comments) {
        TimelineEvent e;
        e.kind = TimelineEvent::Kind::IssueComment;
        e.id = c.id;
        e.timestamp = c.created_at;
        e.author_login = c.user ? c.user->login : std::string(UNKNOWN_AUTHOR);
        if (c.user) e.author_avatar = c.user->avatar_url;
        e.body = shown_comment_body(c.body);
        e.node_id = c.node_id;
        e.reactions = c.reactions;
        events.push_back(std::move(e));
    }
    return events;
}

std::optional<TimelineEvent> review_timeline_event(const api::GithubPullRequestReview& review) {
    // Without a submission time the review has no place in the timeline.
    if (!review.submitted_at) return std::nullopt;
    std::optional<std::string> text;
    if (review.body) {
        const auto t = utf8::trim_whitespace(*review.body);
        if (!t.empty()) text = std::string(t);
    }
    // A plain comment review without text has nothing to tell. Other states stay even without
    // text, because the verdict itself is worth showing; their body is then left unset, with no
    // placeholder text.
    if (!text && review.state == GithubPullRequestReviewState::Commented) return std::nullopt;
    TimelineEvent e;
    e.kind = TimelineEvent::Kind::Review;
    e.review_state = review.state;
    e.id = review.id;
    e.timestamp = *review.submitted_at;
    e.author_login = review.user ? review.user->login : std::string(UNKNOWN_AUTHOR);
    if (review.user) e.author_avatar = review.user->avatar_url;
    e.body = std::move(text);
    e.node_id = review.node_id;
    e.reactions = review.reactions;
    return e;
}

std::vector<TimelineEvent>
review_thread_events(const std::vector<api::GithubPullRequestReviewComment>& comments) {
    // Groups in the order their roots are first met, so equal sort keys keep a fixed order.
    std::unordered_map<std::uint64_t, std::size_t> group_of_root;
    std::vector<std::vector<const api::GithubPullRequestReviewComment*>> groups;
    const ParentMap parent = parents_of(comments);
    for (const auto& c : comments) {
        const auto root = root_in(parent, c.id);
        // `groups.size()` is the index the new group will get, and is ignored if the root is
        // already known. Roots 7, 9, 7 go to groups 0, 1, 0.
        auto [it, inserted] = group_of_root.emplace(root, groups.size());
        if (inserted) groups.emplace_back();
        groups[it->second].push_back(&c);
    }
    std::vector<TimelineEvent> events;
    events.reserve(groups.size());
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const auto* a, const auto* b) {
            const int t = compare_times(a->created_at, b->created_at);
            return t != 0 ? t < 0 : a->id < b->id;
        });
        // The head is the oldest comment that replies to nothing. When every comment has a reply
        // link, as with a parent that is not loaded, the oldest one stands in. A group is never
        // empty, since it is created together with its first comment.
        const auto head_it = std::find_if(group.begin(), group.end(),
                                          [](const auto* c) { return !c->in_reply_to_id; });
        const auto* head = head_it != group.end() ? *head_it : group.front();
        TimelineEvent e;
        e.kind = TimelineEvent::Kind::Thread;
        e.id = head->id;
        e.timestamp = head->created_at;
        e.author_login = head->user.login;
        e.author_avatar = head->user.avatar_url;
        e.body = shown_comment_body(head->body);
        e.node_id = head->node_id;
        e.reactions = head->reactions;
        e.comment_ids.reserve(group.size());
        for (const auto* c : group) {
            // `comment_ids` includes the head, `replies` does not: comments 1, 2, 3 with head 1
            // give ids 1, 2, 3 and replies 2, 3, both oldest first.
            e.comment_ids.push_back(c->id);
            if (c->id == head->id) continue;
            e.replies.push_back({c->id, c->node_id, c->reactions, c->created_at, c->user.login,
                                 c->user.avatar_url, shown_comment_body(c->body)});
        }
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<TimelineEntry>
build_timeline(const std::vector<api::GithubPullRequestCommit>& commits,
               const std::vector<api::GithubPullRequestIssueComment>& issue_comments,
               const std::vector<api::GithubPullRequestReview>& reviews,
               const std::vector<api::GithubPullRequestReviewComment>& review_comments) {
    std::vector<TimelineEntry> entries;
    // An upper bound: threads fold several comments into one entry, and some reviews are dropped.
    entries.reserve(commits.size() + issue_comments.size() + reviews.size() +
                    review_comments.size());
    for (const auto& c : commits)
        entries.emplace_back(c);
    for (auto& e : issue_comment_events(issue_comments))
        entries.emplace_back(std::move(e));
    for (const auto& r : reviews) {
        if (auto e = review_timeline_event(r)) entries.emplace_back(std::move(*e));
    }
    for (auto& e : review_thread_events(review_comments))
        entries.emplace_back(std::move(e));
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (const int t = compare_times(entry_time(a), entry_time(b)); t != 0) return t < 0;
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // The ranks are equal from here on, so both entries are commits or both are events of one
        // kind. Ids are thus compared only within a kind, and commits by their sha.
        const auto* ea = std::get_if<TimelineEvent>(&a);
        const auto* eb = std::get_if<TimelineEvent>(&b);
        if (ea && eb) return ea->id < eb->id;
        if (!ea && !eb) {
            return std::get<api::GithubPullRequestCommit>(a).sha <
                   std::get<api::GithubPullRequestCommit>(b).sha;
        }
        return false;
    });
    return entries;
}

std::string timeline_entry_key(const TimelineEntry& entry) {
    if (const auto* event = std::get_if<TimelineEvent>(&entry)) {
        // The kind is part of the key because a review and a comment may carry the same number:
        // kind 1 with id 42 gives "conversation-1-42". Position and text play no part, so the key
        // survives edits and newly arrived entries.
        return "conversation-" + std::to_string(static_cast<int>(event->kind)) + "-" +
               std::to_string(event->id);
    }
    return "commit-" + std::get<api::GithubPullRequestCommit>(entry).sha;
}

} // namespace nubex::workspace::github_pr_page
