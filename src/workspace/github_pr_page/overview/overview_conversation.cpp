/*
 * Holds the conversation of one open pull request (comments, reviews, description, reactions) with
 * the drafts typed against it, and sends changes to the server from worker threads. Each send
 * raises a flag, runs the API call in the background and returns to this object, which updates its
 * lists or records an error, emits change signals and calls notify(). Text writes go into
 * text_writes_ and outlive a switch to another pull request; deletions and reactions go into
 * requests_, which open() cancels. The opened_ counter tells a late text write whether its page is
 * still the current one. Text that was typed but not accepted is kept in drafts and kept edits so
 * it can be shown again.
 */
#include "workspace/github_pr_page/overview/overview_conversation.h"

#include <algorithm>

#include "api/records/issues.h"
#include "core/utf8.h"
#include "workspace/github_pr_page/overview/overview_timeline.h"
#include "workspace/github_pr_page/page_helpers.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_pr_page {

namespace {

// Converts the reply to a comment write into the record type the issue comment list stores, so it
// can be passed to upsert_issue_comment. A missing body becomes an empty string, and a missing
// user leaves out.user unset.
api::GithubPullRequestIssueComment from_issue_reply(api::GithubIssueDetailsComment c) {
    api::GithubPullRequestIssueComment out;
    out.node_id = std::move(c.node_id);
    out.reactions = std::move(c.reactions);
    out.id = c.id;
    out.body = c.body.value_or("");
    out.created_at = std::move(c.created_at);
    out.updated_at = std::move(c.updated_at);
    if (c.user)
        out.user = api::GithubPullRequestIssueCommentUser{c.user->login, c.user->avatar_url};
    return out;
}

// A write's reply with the body it carries parsed on the pool, so the row that shows the body
// does not parse it on the UI thread.
template <typename T> struct Written {
    // Failed replies travel in the same struct; bodies then stays empty, so the handler can check
    // reply first and still merge without a special case.
    Result<T> reply;
    BodyParses bodies;
};

// The returned view points into c, so the comment must outlive it. An absent body gives an empty
// view, which lets with_parsed_body treat both comment types alike.
std::string_view body_of(const api::GithubIssueDetailsComment& c) {
    return c.body ? std::string_view(*c.body) : std::string_view();
}
std::string_view body_of(const api::GithubPullRequestReviewComment& c) {
    return c.body;
}

// Runs inside the spawn_blocking lambdas, right after the API call returns.
template <typename T> Written<T> with_parsed_body(Result<T> reply) {
    // The reply is moved into its final place before parsing, because body_of returns a view into
    // the comment; after this line the parameter is moved-from and must not be read.
    Written<T> written{std::move(reply), {}};
    if (written.reply) written.bodies.parse(shown_comment_body(body_of(*written.reply)));
    return written;
}

// Empties a draft once the server accepted it, unless the user went on typing meanwhile.
void clear_if_sent(std::string& draft, std::string_view sent) {
    // sent is already trimmed, so only the draft is trimmed here. With sent "Thanks", a draft of
    // "Thanks \n" is cleared, while "Thanks, merging now" differs and stays whole.
    if (utf8::trim_whitespace(draft) == sent) draft.clear();
}

} // namespace

// Counts by asking each task, so finished tasks that are still in tasks_ add nothing to the
// result.
std::size_t RequestSet::pending() const {
    std::size_t n = 0;
    for (const auto& t : tasks_)
        n += t.is_pending() ? 1 : 0;
    return n;
}

PrConversation::PrConversation(api::ApiClient api, QObject* parent)
    : fw::Model(parent), api_(std::move(api)) {}

// Switches to another pull request, or to none, by putting every draft, flag and error back to its
// starting state. Passing the same pull request again also counts as a fresh opening.
void PrConversation::open(std::optional<PrRef> ref) {
    // Text writes still running go on: what they sent is the user's, and a failure gives it
    // back (`ended_after_leaving`).
    requests_.cancel_all();
    // Text writes captured the old value, so their handlers see a mismatch and take the
    // ended_after_leaving path. For example, a comment sent at 3 finds 4 here and leaves the new
    // page's state alone. Comparing refs instead would miss a pull request that was left and
    // reopened.
    ++opened_;
    comment_in_flight_.reset();
    edit_in_flight_.reset();
    reply_in_flight_.reset();
    description_in_flight_.reset();
    ref_ = std::move(ref);
    details_.reset();
    issue_comments_.clear();
    reviews_.clear();
    review_comments_.clear();
    written_bodies_ = {};
    comment_draft_.clear();
    // The sending and saving flags have to be lowered here: a late text write returns before it
    // reaches the lines that lower them, so a raised flag would carry over to the next pull
    // request.
    issue_comment_sending_ = false;
    issue_comment_error_.reset();
    editing_comment_.reset();
    editing_comment_body_.reset();
    edit_draft_.clear();
    kept_edits_.clear();
    overview_comment_saving_ = false;
    overview_comment_error_.reset();
    reply_target_.reset();
    reply_drafts_.clear();
    overview_reply_sending_ = false;
    overview_reply_error_.reset();
    description_editing_ = false;
    description_draft_.reset();
    description_text_.clear();
    description_saving_ = false;
    description_error_.reset();
    // The reaction request was in requests_ and has been cancelled, so its handler can't be relied
    // on to lower this. Left raised, it would make toggle_reaction ignore every later click.
    reaction_pending_ = false;
    reaction_error_.reset();
    notify();
}

void PrConversation::set_details(std::optional<api::GithubPullRequestDetails> details) {
    details_ = std::move(details);
    notify();
}

// Replaces all three lists together, then drops typed text whose comment is no longer among them.
// The pruning has to follow the moves, since it looks ids up in the new lists.
void PrConversation::set_conversation(
    std::vector<api::GithubPullRequestIssueComment> issue_comments,
    std::vector<api::GithubPullRequestReview> reviews,
    std::vector<api::GithubPullRequestReviewComment> review_comments) {
    issue_comments_ = std::move(issue_comments);
    reviews_ = std::move(reviews);
    review_comments_ = std::move(review_comments);
    // A kept edit of a comment that is gone (deleted elsewhere) has nothing left to change, and
    // a reply typed to one has no thread left to show or take it.
    const auto has = [](const auto& list, std::uint64_t id) {
        return std::ranges::any_of(list, [id](const auto& c) { return c.id == id; });
    };
    std::erase_if(kept_edits_, [&](const auto& kept) {
        // The kind picks which list to search; an id is only looked up among comments of its own
        // kind, so a match in the other list doesn't keep the edit alive.
        const auto& [id, kind] = kept.first;
        return kind == CommentKind::ReviewComment ? !has(review_comments_, id)
                                                  : !has(issue_comments_, id);
    });
    std::erase_if(reply_drafts_,
                  [&](const auto& draft) { return !has(review_comments_, draft.first); });
    // The composer closes together with its draft; otherwise reply_target_ would name a comment
    // that start_reply itself would refuse.
    if (reply_target_ && !has(review_comments_, *reply_target_)) reply_target_.reset();
    changed_lists(true);
    notify();
}

// Puts in a single review without a full reload. The flag is false because review_comments_ isn't
// touched here.
void PrConversation::take_review(api::GithubPullRequestReview review) {
    upsert_review(reviews_, std::move(review));
    changed_lists(false);
    notify();
}

// Emits the specific signal before the general one. Pass true whenever review_comments_ was
// changed, so that listeners to review_comments_changed hear of it; lists_changed goes out either
// way.
void PrConversation::changed_lists(bool review_comments) {
    if (review_comments) Q_EMIT review_comments_changed();
    Q_EMIT lists_changed();
}

// Sends the signals that fit where the reaction sits. None means no loaded subject matched, so
// nothing changed. The pull request's own reactions are part of the details and don't emit
// reactions_changed, while a review comment emits both review_comments_changed and
// reactions_changed.
void PrConversation::changed_reactions(ReactionSubjectKind kind, const std::string& node_id) {
    if (kind == ReactionSubjectKind::None) return;
    if (kind == ReactionSubjectKind::PullRequest) {
        Q_EMIT details_changed();
        return;
    }
    if (kind == ReactionSubjectKind::ReviewComment) Q_EMIT review_comments_changed();
    Q_EMIT reactions_changed(node_id);
}

// Gathers pointers into this object's own members, so the result is meant for immediate use:
// open(), set_details() or set_conversation() may replace what they point to. The first pointer is
// null while no details are loaded.
ReactionSubjects PrConversation::subjects() {
    return {details_ ? &*details_ : nullptr, &issue_comments_, &reviews_, &review_comments_};
}

// Writes the readable message into the given field and reports the raw error under key. It doesn't
// call notify(), so the caller must do so after finishing its own changes.
void PrConversation::fail(const char* key, std::string_view what, std::optional<std::string>& field,
                          const Error& error) {
    field = failure_message(what, error);
    Q_EMIT operation_failed(key, error);
}

bool PrConversation::has_unsent_text() const {
    auto typed = [](const std::string& t) { return !utf8::trim_whitespace(t).empty(); };
    // What a running write sent, as long as nothing was typed to it since.
    auto in_flight = [](const std::optional<std::string>& sent, const std::string& t) {
        return sent && utf8::trim_whitespace(t) == *sent;
    };
    // Checks the drafts of all comments, not just the open composer, because escape_reply leaves
    // text behind in the map. At most one of them can match the reply being sent.
    const bool reply_typed = std::ranges::any_of(reply_drafts_, [&](const auto& draft) {
        const bool sending = reply_in_flight_ && reply_in_flight_->first == draft.first &&
                             utf8::trim_whitespace(draft.second) == reply_in_flight_->second;
        return typed(draft.second) && !sending;
    });
    const bool edit_typed = editing_comment_ &&
                            edited_body(edit_draft_, editing_comment_body_.value_or("")) &&
                            !(edit_in_flight_ && edit_in_flight_->first == *editing_comment_);
    // A kept edit counts without a further check, because close_comment_edit stores one only when
    // the text had changed.
    return (typed(comment_draft_) && !in_flight(comment_in_flight_, comment_draft_)) ||
           reply_typed || !kept_edits_.empty() || edit_typed ||
           (!description_unchanged() && !in_flight(description_in_flight_, description_text_));
}

// Puts the text of a failed write back where the user can send it again. Newer typing is never
// overwritten: depending on the kind, the failed text is appended, or skipped in favour of what is
// already there. A null error restores the text without showing a message.
void PrConversation::restore_unsent(const UnsentWrite& write,
                                    const std::optional<std::string>& error) {
    const auto blank = [](const std::string& t) { return utf8::trim_whitespace(t).empty(); };
    switch (write.kind) {
    // If "Second" was typed since and "First" failed, the draft becomes "Second", a blank line,
    // then "First". When the draft already equals the failed text it is left alone, so restoring
    // twice in a row doesn't double it.
    case UnsentWrite::Kind::Comment:
        // Something typed since goes first; the text that failed follows it.
        if (blank(comment_draft_))
            comment_draft_ = write.text;
        else if (utf8::trim_whitespace(comment_draft_) != write.text)
            comment_draft_ += "\n\n" + write.text;
        if (error) issue_comment_error_ = error;
        break;
    case UnsentWrite::Kind::Edit: {
        const EditTarget target{write.id, write.comment_kind};
        if (editing_comment_ == target) {
            if (error) overview_comment_error_ = error;
            break;
        }
        // try_emplace leaves an edit already kept for this comment in place. No edit box is open
        // for the comment here, so the message goes to the issue comment error field instead of
        // the edit box's field.
        kept_edits_.try_emplace(target, KeptEdit{write.text, write.base});
        if (error) issue_comment_error_ = error;
        break;
    }
    case UnsentWrite::Kind::Reply:
        // Indexing creates an entry when the comment has no draft; that entry is blank, so it gets
        // the text at once and no empty draft remains.
        if (auto& draft = reply_drafts_[write.id]; blank(draft)) draft = write.text;
        if (error) {
            if (reply_target_ == write.id)
                overview_reply_error_ = error;
            else
                issue_comment_error_ = error;
        }
        break;
    case UnsentWrite::Kind::Description:
        // Kept as a closed editor's changed text: the next edit shows it.
        if (description_unchanged()) {
            // The base is the body the failed edit started from. Restoring it along with the text
            // makes description_unchanged() return false, which is what marks the text as unsent.
            description_draft_ = write.base;
            description_text_ = write.text;
        }
        if (error) description_error_ = error;
        break;
    // This model holds no draft for a review, so there is nothing to put back here.
    case UnsentWrite::Kind::Review:
        break;
    }
    notify();
}

// Final step for a text write whose page was left before it ended. It touches none of this
// object's fields, since they now belong to another opening. A null error means the server
// accepted the text and nobody needs telling; otherwise the text and its pull request are handed
// on by signal, in a form restore_unsent accepts.
void PrConversation::ended_after_leaving(const PrRef& ref, UnsentWrite write, const char* key,
                                         std::string_view what, const Error* error) {
    if (!error) return;
    Q_EMIT operation_failed(key, *error);
    Q_EMIT write_failed_after_leaving(ref, write, failure_message(what, *error));
}

// Takes the user to one piece of unsent text and returns whether there was one to show. Only the
// first match is opened, so further texts need further calls once it has been dealt with.
bool PrConversation::reopen_unsent_text() {
    if (!utf8::trim_whitespace(comment_draft_).empty()) {
        Q_EMIT focus_requested(QStringLiteral("issue-comment"));
        return true;
    }
    // An open composer first, then the kept texts: the description, edits, replies.
    if (editing_comment_ && edited_body(edit_draft_, editing_comment_body_.value_or(""))) {
        Q_EMIT focus_requested(QStringLiteral("comment-edit"));
        return true;
    }
    if (reply_target_ && !utf8::trim_whitespace(reply_draft()).empty()) {
        Q_EMIT focus_requested(QStringLiteral("reply"));
        return true;
    }
    // Everything below may have to open an editor, and the start functions refuse while the
    // conversation is locked. The checks above only move the focus to something already open.
    if (conversation_locked()) return false;
    if (!description_unchanged()) {
        if (description_editing_)
            Q_EMIT focus_requested(QStringLiteral("description"));
        else
            start_description_edit();
        return true;
    }
    if (!kept_edits_.empty()) {
        // Copied on purpose: start_comment_edit erases this map entry when it takes the kept text
        // back, so a reference would dangle by the comparison below.
        const EditTarget target = kept_edits_.begin()->first;
        start_comment_edit(target.id, target.kind);
        // start_comment_edit returns without a result when the comment isn't loaded, so success is
        // read from the state it leaves behind.
        return editing_comment_ == target;
    }
    for (const auto& [id, draft] : reply_drafts_) {
        // Drafts made only of whitespace can sit in the map, because set_reply_draft erases an
        // entry only when the text is fully empty.
        if (utf8::trim_whitespace(draft).empty()) continue;
        start_reply(id);
        return reply_target_ == id;
    }
    return false;
}

// ---- issue comments ----

void PrConversation::set_comment_draft(std::string text) {
    comment_draft_ = std::move(text);
    notify();
}

bool PrConversation::can_create_issue_comment() const {
    return !conversation_locked() && !utf8::trim_whitespace(comment_draft_).empty();
}

// Sends the trimmed draft as a new comment. The draft stays visible while the write runs and is
// cleared only on success, so a failure loses nothing.
void PrConversation::create_issue_comment() {
    if (conversation_locked()) return;
    // Has to come before *ref_ is read below.
    if (!has_details()) {
        issue_comment_error_ = "No pull request selected";
        return notify();
    }
    const std::string body(utf8::trim_whitespace(comment_draft_));
    if (body.empty()) return;
    issue_comment_sending_ = true;
    issue_comment_error_.reset();
    // Stored trimmed, as has_unsent_text and clear_if_sent compare it with the trimmed draft.
    comment_in_flight_ = body;
    notify();
    // The worker lambda holds its own copies of the API client, ref and body, so it doesn't read
    // this object from another thread. The then() handler runs with this as its context and may
    // touch the members.
    text_writes_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, body] {
            return with_parsed_body(
                api.create_issue_comment(ref.owner, ref.repo, ref.number, body));
        })
            .then(this, [this, body, ref = *ref_,
                         opened = opened_](Written<api::GithubIssueDetailsComment> w) {
                auto& r = w.reply;
                // Must come before any member is changed: after a switch, the flag, draft and
                // lists belong to a different opening.
                if (opened != opened_)
                    return ended_after_leaving(ref, {UnsentWrite::Kind::Comment, body, 0, {}, {}},
                                               "github.pr.issue_comment.create", "add the comment",
                                               r ? nullptr : &r.error());
                // Merged before the list is updated, so the parsed body is at hand when the
                // changed row is shown.
                written_bodies_.merge(std::move(w.bodies));
                issue_comment_sending_ = false;
                comment_in_flight_.reset();
                if (!r) {
                    fail("github.pr.issue_comment.create", "add the comment", issue_comment_error_,
                         r.error());
                } else {
                    upsert_issue_comment(issue_comments_, from_issue_reply(std::move(*r)));
                    issue_comment_error_.reset();
                    clear_if_sent(comment_draft_, body);
                    changed_lists(false);
                }
                notify();
            }));
}

// ---- edits ----

void PrConversation::start_comment_edit(std::uint64_t id, CommentKind kind) {
    if (conversation_locked()) return;
    std::optional<std::string> body;
    if (kind == CommentKind::ReviewComment) {
        for (const auto& c : review_comments_) {
            if (c.id == id) body = c.body;
        }
    } else {
        for (const auto& c : issue_comments_) {
            if (c.id == id) body = c.body;
        }
    }
    // An id that isn't loaded leaves everything as it was, including a box that is already open. A
    // comment with an empty body still passes, as body then holds an empty string.
    if (!body) return;
    reply_target_.reset();
    overview_reply_error_.reset();
    // Must run before editing_comment_ is overwritten, since it files the changed text under the
    // old target. Reopening the same comment works too: its text goes into kept_edits_ here and
    // comes straight back below.
    close_comment_edit();
    const EditTarget target{id, kind};
    editing_comment_ = target;
    editing_comment_body_ = *body;
    edit_draft_ = *body;
    // What was typed before the box closed comes back, with the body it was an edit of.
    if (auto kept = kept_edits_.find(target); kept != kept_edits_.end()) {
        // The older body is restored as the base, so the text is still compared with what the user
        // began from, even if the loaded comment has changed since.
        editing_comment_body_ = std::move(kept->second.body);
        edit_draft_ = std::move(kept->second.draft);
        kept_edits_.erase(kept);
    }
    overview_comment_error_.reset();
    notify();
    Q_EMIT focus_requested(QStringLiteral("comment-edit"));
}

bool PrConversation::comment_edit_changed() const {
    return editing_comment_ && editing_comment_body_ &&
           edited_body(edit_draft_, *editing_comment_body_).has_value();
}

// Closes the box and, when keep is true, files changed text under its comment for the next
// start_comment_edit. The check has to precede the resets, as it reads the fields they clear.
// Unchanged text is not filed, which keeps kept_edits_ free of entries that has_unsent_text would
// wrongly count.
void PrConversation::close_comment_edit(bool keep) {
    if (keep && comment_edit_changed())
        kept_edits_[*editing_comment_] = KeptEdit{edit_draft_, *editing_comment_body_};
    editing_comment_.reset();
    editing_comment_body_.reset();
    edit_draft_.clear();
}

bool PrConversation::can_save_comment_edit() const {
    return !conversation_locked() && editing_comment_ && editing_comment_body_ &&
           edited_body(edit_draft_, *editing_comment_body_).has_value();
}

void PrConversation::set_edit_draft(std::string text) {
    edit_draft_ = std::move(text);
    notify();
}

// Throws the typed text away, where escape_comment_edit leaves keep at its default. Neither does
// anything during a save, so the box stays open until the result arrives.
void PrConversation::cancel_comment_edit() {
    if (overview_comment_saving_) return;
    close_comment_edit(false);
    overview_comment_error_.reset();
    notify();
}

void PrConversation::escape_comment_edit() {
    if (overview_comment_saving_) return;
    close_comment_edit();
    overview_comment_error_.reset();
    notify();
}

// Saves the open edit box. Both comment kinds share the checks and the closing step, then split
// because they use different API calls, reply types and lists.
void PrConversation::update_overview_comment() {
    if (conversation_locked() || !editing_comment_) return;
    if (!has_details()) {
        overview_comment_error_ = "No pull request selected";
        return notify();
    }
    if (!editing_comment_body_) return;
    // A blank or unchanged text has nothing to send: the box stays open, as with its
    // disabled Save.
    const auto body = edited_body(edit_draft_, *editing_comment_body_);
    if (!body) return;
    overview_comment_saving_ = true;
    overview_comment_error_.reset();
    const EditTarget target = *editing_comment_;
    edit_in_flight_ = std::pair{target, *body};
    notify();
    // Captured now, because the box may be closed or moved to another comment by the time the
    // write ends; the base body is needed to rebuild the edit after a failure.
    const UnsentWrite unsent{UnsentWrite::Kind::Edit, *body, target.id, target.kind,
                             *editing_comment_body_};
    // The result closes the box only when it still edits this comment.
    auto finish = [this, target] {
        overview_comment_saving_ = false;
        edit_in_flight_.reset();
        if (editing_comment_ == target) {
            editing_comment_.reset();
            editing_comment_body_.reset();
            edit_draft_.clear();
        }
        overview_comment_error_.reset();
    };
    if (target.kind == CommentKind::ReviewComment) {
        text_writes_.add(
            fw::spawn_blocking([api = api_, ref = *ref_, id = target.id, text = *body] {
                return with_parsed_body(
                    api.update_review_comment(ref.owner, ref.repo, ref.number, id, text));
            })
                .then(this, [this, finish, unsent, ref = *ref_,
                             opened = opened_](Written<api::GithubPullRequestReviewComment> w) {
                    auto& r = w.reply;
                    if (opened != opened_)
                        return ended_after_leaving(ref, unsent,
                                                   "github.pr.review_comment.update_overview",
                                                   "save the comment", r ? nullptr : &r.error());
                    written_bodies_.merge(std::move(w.bodies));
                    if (!r) {
                        // On failure only the running state is undone. The box and its draft stay,
                        // so the user can try again.
                        overview_comment_saving_ = false;
                        edit_in_flight_.reset();
                        fail("github.pr.review_comment.update_overview", "save the comment",
                             overview_comment_error_, r.error());
                        return notify();
                    }
                    upsert_review_comment(review_comments_, std::move(*r));
                    finish();
                    changed_lists(true);
                    notify();
                }));
        return;
    }
    text_writes_.add(fw::spawn_blocking([api = api_, ref = *ref_, id = target.id, text = *body] {
                         return with_parsed_body(
                             api.update_issue_comment(ref.owner, ref.repo, ref.number, id, text));
                     })
                         .then(this, [this, finish, unsent, ref = *ref_,
                                      opened = opened_](Written<api::GithubIssueDetailsComment> w) {
                             auto& r = w.reply;
                             if (opened != opened_)
                                 return ended_after_leaving(
                                     ref, unsent, "github.pr.issue_comment.update",
                                     "save the comment", r ? nullptr : &r.error());
                             written_bodies_.merge(std::move(w.bodies));
                             if (!r) {
                                 overview_comment_saving_ = false;
                                 edit_in_flight_.reset();
                                 fail("github.pr.issue_comment.update", "save the comment",
                                      overview_comment_error_, r.error());
                                 return notify();
                             }
                             // This endpoint answers with the issue details type, so it needs
                             // converting first; the review comment reply above already has the
                             // type its list stores.
                             upsert_issue_comment(issue_comments_, from_issue_reply(std::move(*r)));
                             finish();
                             changed_lists(false);
                             notify();
                         }));
}

// ---- replies ----

void PrConversation::start_reply(std::uint64_t comment_id) {
    if (conversation_locked()) return;
    // Replies go to a loaded review comment only.
    if (std::ranges::none_of(review_comments_, [&](const auto& c) { return c.id == comment_id; }))
        return;
    // The draft isn't reset, so text left by escape_reply for this comment shows again through
    // reply_draft().
    reply_target_ = comment_id;
    overview_reply_error_.reset();
    // Opening the reply composer closes an edit box.
    close_comment_edit();
    overview_comment_error_.reset();
    notify();
    Q_EMIT focus_requested(QStringLiteral("reply"));
}

const std::string& PrConversation::reply_draft() const {
    // Gives the function something lasting to refer to when there is no target or no draft, as it
    // returns a reference. The lookup uses find so that reading doesn't add empty entries.
    static const std::string none;
    if (!reply_target_) return none;
    const auto it = reply_drafts_.find(*reply_target_);
    return it == reply_drafts_.end() ? none : it->second;
}

// Files the text under the comment being answered, so each comment has its own draft. Without an
// open composer there is no key to use and the text is ignored.
void PrConversation::set_reply_draft(std::string text) {
    if (!reply_target_) return;
    if (text.empty())
        reply_drafts_.erase(*reply_target_);
    else
        reply_drafts_[*reply_target_] = std::move(text);
    notify();
}

bool PrConversation::can_send_reply() const {
    return !conversation_locked() && reply_target_ && !utf8::trim_whitespace(reply_draft()).empty();
}

// Unlike can_send_reply, this ignores the lock: it says whether there is text, not whether it may
// be sent.
bool PrConversation::reply_typed() const {
    return reply_target_ && !utf8::trim_whitespace(reply_draft()).empty();
}

// Discards the draft as well as closing the composer, unlike escape_reply. The erase needs
// reply_target_, so it comes before the reset.
void PrConversation::cancel_reply() {
    if (overview_reply_sending_) return;
    if (reply_target_) reply_drafts_.erase(*reply_target_);
    reply_target_.reset();
    overview_reply_error_.reset();
    notify();
}

// Closes the composer; what was typed stays with its comment for the next Reply.
void PrConversation::escape_reply() {
    if (overview_reply_sending_) return;
    reply_target_.reset();
    overview_reply_error_.reset();
    notify();
}

void PrConversation::reply_from_overview() {
    if (conversation_locked() || !reply_target_) return;
    if (!has_details()) {
        overview_reply_error_ = "No pull request selected";
        return notify();
    }
    const std::string body(utf8::trim_whitespace(reply_draft()));
    if (body.empty()) return;
    overview_reply_sending_ = true;
    overview_reply_error_.reset();
    // Copied because the user may open another reply while this one is being sent; the handler
    // then still works on the comment this text was written for.
    const std::uint64_t target = *reply_target_;
    reply_in_flight_ = std::pair{target, body};
    notify();
    text_writes_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, target, body] {
            return with_parsed_body(
                api.reply_to_review_comment(ref.owner, ref.repo, ref.number, target, body));
        })
            .then(this, [this, target, body, ref = *ref_,
                         opened = opened_](Written<api::GithubPullRequestReviewComment> w) {
                auto& r = w.reply;
                if (opened != opened_)
                    return ended_after_leaving(ref,
                                               {UnsentWrite::Kind::Reply, body, target, {}, {}},
                                               "github.pr.review_comment.reply_overview",
                                               "send the reply", r ? nullptr : &r.error());
                written_bodies_.merge(std::move(w.bodies));
                overview_reply_sending_ = false;
                reply_in_flight_.reset();
                if (!r) {
                    fail("github.pr.review_comment.reply_overview", "send the reply",
                         overview_reply_error_, r.error());
                    return notify();
                }
                upsert_review_comment(review_comments_, std::move(*r));
                // Closes the composer only if it is still on this comment. Text typed since the
                // send remains in reply_drafts_ and shows at the next start_reply.
                if (reply_target_ == target) reply_target_.reset();
                // Looked up by target, not by the open composer, which may be on another comment
                // by now. An entry left empty is removed so the map holds no leftovers.
                if (auto draft = reply_drafts_.find(target); draft != reply_drafts_.end()) {
                    clear_if_sent(draft->second, body);
                    if (draft->second.empty()) reply_drafts_.erase(draft);
                }
                overview_reply_error_.reset();
                changed_lists(true);
                notify();
            }));
}

// ---- deleting ----

void PrConversation::delete_overview_comment(std::uint64_t id, CommentKind kind) {
    if (conversation_locked() || !has_details()) return;
    if (kind == CommentKind::ReviewComment) {
        auto removed = remove_by_id(review_comments_, id);
        if (!removed) return;
        // Shared with saving an edit, so an open edit box can't be cancelled or escaped until the
        // deletion has ended.
        overview_comment_saving_ = true;
        overview_comment_error_.reset();
        changed_lists(true);
        notify();
        requests_.add(fw::spawn_blocking([api = api_, ref = *ref_, id] {
                          return api.delete_review_comment(ref.owner, ref.repo, ref.number, id);
                      }).then(this, [this, id, removed = std::move(*removed)](Status r) mutable {
            overview_comment_saving_ = false;
            if (!r) {
                // The handler owns the removed record, which is what makes the comment restorable;
                // the lambda is mutable so the record can be moved back into the list.
                restore_removed(review_comments_, std::move(removed));
                fail("github.pr.review_comment.delete_overview", "delete the comment",
                     overview_comment_error_, r.error());
                // Only an open edit box shows that text: without one, the line under the
                // composer says why the comment came back, as for a conversation comment.
                if (!editing_comment_) issue_comment_error_ = overview_comment_error_;
            } else {
                // The comment is gone, and with it whatever was typed to change or answer it.
                kept_edits_.erase(EditTarget{id, CommentKind::ReviewComment});
                reply_drafts_.erase(id);
                if (reply_target_ == id) reply_target_.reset();
                if (editing_comment_ &&
                    *editing_comment_ == EditTarget{id, CommentKind::ReviewComment}) {
                    // Cleared by hand, since close_comment_edit could put the text back into
                    // kept_edits_ for a comment that no longer exists.
                    editing_comment_.reset();
                    editing_comment_body_.reset();
                    edit_draft_.clear();
                    overview_comment_error_.reset();
                }
            }
            changed_lists(true);
            notify();
        }));
        return;
    }
    auto removed = remove_by_id(issue_comments_, id);
    if (!removed) return;
    issue_comment_sending_ = true;
    issue_comment_error_.reset();
    changed_lists(false);
    notify();
    requests_.add(fw::spawn_blocking([api = api_, ref = *ref_, id] {
                      return api.delete_issue_comment(ref.owner, ref.repo, ref.number, id);
                  }).then(this, [this, id, removed = std::move(*removed)](Status r) mutable {
        issue_comment_sending_ = false;
        if (!r) {
            restore_removed(issue_comments_, std::move(removed));
            fail("github.pr.issue_comment.delete", "delete the comment", issue_comment_error_,
                 r.error());
            // Only the failure path changes the list again. On success the removal was already
            // announced before the request went out.
            changed_lists(false);
        } else {
            kept_edits_.erase(EditTarget{id, CommentKind::IssueComment});
            issue_comment_error_.reset();
        }
        notify();
    }));
}

// ---- the description ----

void PrConversation::start_description_edit() {
    if (conversation_locked() || !has_details()) return;
    // A changed text the editor kept when it closed comes back; otherwise the stored body.
    if (description_unchanged()) {
        const std::string text = details_->body.value_or("");
        // Text and baseline start out equal, so the editor opens as unchanged. An absent body is
        // edited as an empty string.
        description_text_ = text;
        description_draft_ = text;
    }
    description_editing_ = true;
    description_error_.reset();
    notify();
    Q_EMIT focus_requested(QStringLiteral("description"));
}

void PrConversation::set_description_text(std::string text) {
    description_text_ = std::move(text);
    notify();
}

// description_draft_ holds the body the edit began from and description_text_ holds what is typed.
// Without a baseline there is no edit, which counts as unchanged. Outer whitespace is ignored:
// baseline "Adds a cache" and text "Adds a cache\n" are equal. Emptying a description that had
// text is a change, so it can be saved.
bool PrConversation::description_unchanged() const {
    return !description_draft_ ||
           utf8::trim_whitespace(description_text_) == utf8::trim_whitespace(*description_draft_);
}

bool PrConversation::can_save_description() const {
    return description_editing_ && !conversation_locked() && !description_unchanged();
}

// Drops both text and baseline, so the next edit starts from the stored body. It does nothing
// during a save, or when the editor is closed, so text kept by escape_description_edit survives a
// stray call.
void PrConversation::cancel_description_edit() {
    if (description_saving_ || !description_editing_) return;
    description_editing_ = false;
    description_draft_.reset();
    description_text_.clear();
    description_error_.reset();
    notify();
}

void PrConversation::escape_description_edit() {
    if (description_saving_ || !description_editing_) return;
    description_editing_ = false;
    // A changed text stays for the next edit.
    if (description_unchanged()) description_draft_.reset();
    description_error_.reset();
    notify();
}

void PrConversation::save_description() {
    if (!description_editing_ || conversation_locked()) return;
    if (!has_details()) {
        description_error_ = "No pull request selected";
        return notify();
    }
    const std::string text(utf8::trim_whitespace(description_text_));
    // Nothing to send, so saving simply closes the editor without a request.
    if (description_unchanged()) {
        description_editing_ = false;
        description_draft_.reset();
        description_error_.reset();
        return notify();
    }
    description_saving_ = true;
    description_error_.reset();
    description_in_flight_ = text;
    notify();
    // Keeps the baseline next to the sent text, because open() clears description_draft_ and
    // restore_unsent needs both to bring the edit back.
    const UnsentWrite unsent{
        UnsentWrite::Kind::Description, text, 0, {}, description_draft_.value_or("")};
    // Its own request: a refresh or another write never cancels a description save.
    struct Saved {
        Written<api::GithubPullRequestDescriptionUpdate> written;
        std::vector<markdown::CodeReference> code_references;
    };
    text_writes_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, text] {
            Saved saved{
                {api.update_pull_request_description(ref.owner, ref.repo, ref.number, text), {}},
                {}};
            auto& w = saved.written;
            // The reply can succeed without a body; then nothing is parsed and code_references
            // stays empty. Both steps work on the body the server returned, not on the text that
            // was typed.
            if (w.reply && w.reply->body) {
                w.bodies.parse(*w.reply->body);
                saved.code_references = markdown::extract_code_references(*w.reply->body);
            }
            return saved;
        }).then(this, [this, unsent, ref = *ref_, opened = opened_](Saved saved) {
            auto& w = saved.written;
            auto& r = w.reply;
            if (opened != opened_)
                return ended_after_leaving(ref, unsent, "github.pr.description.update",
                                           "save the description", r ? nullptr : &r.error());
            written_bodies_.merge(std::move(w.bodies));
            description_saving_ = false;
            description_in_flight_.reset();
            if (!r) {
                fail("github.pr.description.update", "save the description", description_error_,
                     r.error());
                return notify();
            }
            // set_details may have cleared the details while the save ran, so they are checked
            // again before being updated.
            if (details_) {
                details_->body = r->body;
                details_->updated_at = r->updated_at;
            }
            description_editing_ = false;
            // Resetting the baseline is enough to make the editor count as unchanged;
            // start_description_edit overwrites the remaining text.
            description_draft_.reset();
            description_error_.reset();
            Q_EMIT description_saved(r->body, r->updated_at, saved.code_references);
            Q_EMIT details_changed();
            notify();
        }));
}

// ---- reactions ----

void PrConversation::toggle_reaction(const std::string& subject_id,
                                     api::GithubReactionContent content, bool remove) {
    if (reaction_pending_) return;
    if (utf8::trim_whitespace(subject_id).empty()) return;
    if (!has_details()) {
        reaction_error_ = {subject_id, "No pull request selected"};
        return notify();
    }
    reaction_error_.reset();
    // Shown at once; the server's groups replace it, or a refusal puts the old ones back.
    PendingReaction pending{subject_id, {}, {}};
    auto kind = ReactionSubjectKind::None;
    // Writing through the pointer changes the stored record itself. If no loaded subject has this
    // id, nothing is shown early and kind stays None, but the request is still sent.
    if (auto* groups = find_reactions(subjects(), subject_id, &kind)) {
        pending.before = *groups;
        // Both states are kept: before is what a refusal goes back to, and after records what was
        // shown while waiting.
        pending.after = toggled_reactions(*groups, content, remove);
        *groups = pending.after;
        changed_reactions(kind, subject_id);
    }
    reaction_pending_ = true;
    notify();
    requests_.add(fw::spawn_blocking([api = api_, ref = *ref_, subject_id, content, remove] {
                      return remove ? api.remove_pull_request_reaction(
                                          ref.owner, ref.repo, ref.number, subject_id, content)
                                    : api.add_pull_request_reaction(ref.owner, ref.repo, ref.number,
                                                                    subject_id, content);
                  })
                      .then(this, [this, pending = std::move(pending),
                                   what = remove ? "remove the reaction"
                                                 : "add the reaction"](Result<ReactionGroups> r) {
                          reaction_pending_ = false;
                          ReactionSubjectKind changed = ReactionSubjectKind::None;
                          if (!r) {
                              // The subject is looked up again by node id, because the lists may
                              // have been replaced while the request ran and an earlier pointer
                              // could dangle. The kind returned decides which signals follow.
                              changed = restore_reaction(subjects(), pending);
                              reaction_error_ = {pending.node_id, failure_message(what, r.error())};
                              Q_EMIT breadcrumb("Toggle PR reaction failed");
                              Q_EMIT operation_failed("github.pr.reaction.toggle", r.error());
                          } else {
                              changed =
                                  apply_reaction_groups(subjects(), pending.node_id, std::move(*r));
                              reaction_error_.reset();
                              Q_EMIT breadcrumb("Toggle PR reaction succeeded");
                          }
                          changed_reactions(changed, pending.node_id);
                          notify();
                      }));
}

} // namespace nubex::workspace::github_pr_page
