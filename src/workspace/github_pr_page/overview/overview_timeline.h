#pragma once

// The Overview's timeline: the pull request's commits and its conversation (issue comments,
// submitted reviews and review-comment threads) as one list in time order. Built from the
// page's loaded lists whenever they change; plain C++.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"

namespace nubex::workspace::github_pr_page {

inline constexpr std::string_view NO_COMMENT_BODY = "No comment body.";
inline constexpr std::string_view UNKNOWN_AUTHOR = "unknown";

// One reply of a review thread, as its row shows it.
struct ThreadReply {
    std::uint64_t id = 0;
    std::string node_id; // the subject of the reply's reactions
    std::vector<api::GithubReactionGroup> reactions;
    std::string created_at; // RFC 3339 text as the backend sent it
    std::string author_login;
    std::optional<std::string> author_avatar;
    std::string body; // trimmed; NO_COMMENT_BODY when blank
    bool operator==(const ThreadReply&) const = default;
};

// One conversation item of the timeline.
struct TimelineEvent {
    enum class Kind : std::uint8_t { IssueComment = 0, Review = 1, Thread = 2 };
    Kind kind = Kind::IssueComment;
    // Reviews: their state, Commented standing for a commented review with a body. Issue
    // comments and threads: Commented.
    api::GithubPullRequestReviewState review_state = api::GithubPullRequestReviewState::Commented;
    // The issue comment's, the review's, or the thread's head comment's id.
    std::uint64_t id = 0;
    std::string timestamp; // RFC 3339 text as the backend sent it
    std::string author_login;
    std::optional<std::string> author_avatar;
    std::optional<std::string> body; // trimmed
    std::string node_id;             // the subject of the card's reactions
    std::vector<api::GithubReactionGroup> reactions;
    std::vector<std::uint64_t> comment_ids; // threads: every comment, in thread order
    std::vector<ThreadReply> replies;       // threads: every comment but the head, in order
    bool operator==(const TimelineEvent&) const = default;
};

// A timeline row: a commit or a conversation item.
using TimelineEntry = std::variant<api::GithubPullRequestCommit, TimelineEvent>;

// A comment's body as its row shows it: trimmed of white space, NO_COMMENT_BODY when blank.
std::string shown_comment_body(std::string_view body);

// The id of the thread `comment_id` belongs to: the comment reached by following the reply
// links. A chain that reaches a comment not loaded leaves the comment a root of its own, and a
// loop of reply links stops after 64 steps. An id that is not loaded is its own root.
std::uint64_t thread_root_id(const std::vector<api::GithubPullRequestReviewComment>& comments,
                             std::uint64_t comment_id);

std::vector<TimelineEvent>
issue_comment_events(const std::vector<api::GithubPullRequestIssueComment>& comments);
// None for a review not yet submitted, or a commented review without text.
std::optional<TimelineEvent> review_timeline_event(const api::GithubPullRequestReview& review);
std::vector<TimelineEvent>
review_thread_events(const std::vector<api::GithubPullRequestReviewComment>& comments);

// Every commit and conversation item in timeline order: by time text (byte order, shorter
// first), then commits before issue comments before reviews before threads, then by id (sha
// for commits).
std::vector<TimelineEntry>
build_timeline(const std::vector<api::GithubPullRequestCommit>& commits,
               const std::vector<api::GithubPullRequestIssueComment>& issue_comments,
               const std::vector<api::GithubPullRequestReview>& reviews,
               const std::vector<api::GithubPullRequestReviewComment>& review_comments);

// A key that names the entry across rebuilds: "commit-<sha>" or "conversation-<kind>-<id>",
// the same text as the row's object name after its prefix.
std::string timeline_entry_key(const TimelineEntry& entry);

} // namespace nubex::workspace::github_pr_page
