/*
 * Keeps the review form, the reviewers, the assignees and the labels of one pull request, and
 * sends their changes to the server. Each write follows the same path: refuse while one of its
 * kind is running, check the input, raise a busy flag, call the API in a blocking task, then
 * update the local copy of the details in the callback and signal the change. Reviewers and
 * assignees share one busy flag and one error, while labels and the review have their own. Opening
 * another pull request cancels people and label requests, but a submitted review is followed to
 * its end so that its text can be handed back on failure.
 */
#include "workspace/github_pr_page/overview/overview_people.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/github_pr_page/page_helpers.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_pr_page {

PrPeopleState::PrPeopleState(api::ApiClient api, QObject* parent)
    : fw::Model(parent), api_(std::move(api)) {}

void PrPeopleState::open(std::optional<PrRef> ref) {
    // Drops the people and label requests only. review_writes_ is left alone, so a review already
    // sent still reports back.
    requests_.cancel_all();
    // Tells a review's callback whether the user has left since it was submitted. Opening the same
    // pull request again counts as leaving too, which comparing references would miss.
    ++opened_;
    review_in_flight_.reset();
    ref_ = std::move(ref);
    details_.reset();
    review_popover_open_ = false;
    review_reset_pending_ = true;
    review_event_ = ReviewEvent::Comment;
    review_body_.clear(); // leaving a pull request with unsent text asks first
    submitting_review_ = false;
    review_error_.reset();
    people_updating_ = false;
    people_error_.reset();
    labels_updating_ = false;
    labels_error_.reset();
    // A search typed into a picker was a search among this pull request's people and labels.
    reviewer_query_.clear();
    assignee_query_.clear();
    label_query_.clear();
    notify();
}

void PrPeopleState::set_details(std::optional<api::GithubPullRequestDetails> details) {
    details_ = std::move(details);
    notify();
}

void PrPeopleState::set_viewer_login(std::optional<std::string> login) {
    viewer_login_ = std::move(login);
    notify();
}

void PrPeopleState::set_options(std::vector<api::GithubPullRequestFilterOptionUser> users,
                                std::vector<std::string> labels) {
    user_options_ = std::move(users);
    label_options_ = std::move(labels);
    notify();
}

bool PrPeopleState::has_unsent_text() const {
    // Text equal to the review being sent is not unsent. With "Looks good" in flight the answer is
    // false; once the user types on to "Looks good, but" it is true again. With nothing in flight
    // any non-blank body counts.
    return !utf8::trim_whitespace(review_body_).empty() && review_body_ != review_in_flight_;
}

void PrPeopleState::restore_review_body(const std::string& text) {
    // Text handed back after a failed submit never replaces what the user has typed since; only a
    // blank body takes it.
    if (utf8::trim_whitespace(review_body_).empty()) review_body_ = text;
    notify();
}

// ---- the review form ----

bool PrPeopleState::viewer_is_author() const {
    return details_ && github_pr_page::viewer_is_author(viewer_login_, details_->author.login);
}

bool PrPeopleState::review_submit_disabled() const {
    return github_pr_page::review_submit_disabled(details_.has_value(), submitting_review_,
                                                  review_event_, review_body_, viewer_is_author());
}

void PrPeopleState::set_review_body(std::string text) {
    review_body_ = std::move(text);
    notify();
}

void PrPeopleState::choose_review_event(int position) {
    // Position 1 approves and 2 requests changes; every other value, including -1, falls back to a
    // comment.
    const auto chosen = position == 1   ? ReviewEvent::Approve
                        : position == 2 ? ReviewEvent::RequestChanges
                                        : ReviewEvent::Comment;
    // Authors can only comment on their own pull request, so the choice snaps back to Comment and
    // the reason is shown. While the details are absent the viewer doesn't count as the author and
    // the choice goes through.
    if (chosen != ReviewEvent::Comment && viewer_is_author()) {
        review_event_ = ReviewEvent::Comment;
        review_error_ = std::string(AUTHOR_REVIEW_REFUSAL);
    } else {
        review_event_ = chosen;
        review_error_.reset();
    }
    notify();
}

void PrPeopleState::set_review_popover_open(bool open) {
    review_popover_open_ = open;
    if (open) {
        if (review_reset_pending_) {
            review_reset_pending_ = false;
            review_event_ = ReviewEvent::Comment;
            review_error_.reset();
            // The body is kept: typed text is never dropped by opening the form.
        }
        // Checked at every opening, not just after a reset: the viewer's login or the details may
        // have arrived after Approve was chosen.
        if (viewer_is_author()) review_event_ = ReviewEvent::Comment;
        Q_EMIT focus_requested(QStringLiteral("review-body"));
    }
    notify();
}

void PrPeopleState::cancel_review() {
    // The body must survive while a review is being sent, because a failure leaves it in the form
    // for another try.
    if (submitting_review_) return;
    review_popover_open_ = false;
    review_reset_pending_ = false;
    review_event_ = ReviewEvent::Comment;
    review_error_.reset();
    // Cancelling is the one way of closing the form that discards the typed body;
    // set_review_popover_open(false) keeps it.
    review_body_.clear();
    notify();
}

void PrPeopleState::submit_review() {
    if (submitting_review_) return;
    // Past this point ref_ is dereferenced, which relies on the refusal covering a missing pull
    // request.
    if (auto refusal = review_refusal(details_.has_value() && ref_, review_event_, review_body_,
                                      viewer_is_author())) {
        review_error_ = std::move(*refusal);
        return notify();
    }
    submitting_review_ = true;
    review_error_.reset();
    notify();
    // The callback needs the text exactly as it was sent, since the user may go on typing in
    // review_body_ meanwhile.
    const std::string sent = review_body_;
    review_in_flight_ = sent;
    // Kept apart from requests_ because open() cancels that set, and a failed review would then
    // lose its text without a word.
    review_writes_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, event = review_event_, sent] {
            return api.submit_pull_request_review(ref.owner, ref.repo, ref.number, event, sent);
        })
            .then(this, [this, sent, ref = *ref_,
                         opened = opened_](Result<api::GithubPullRequestReview> r) {
                // If the review was sent when opened_ was 3 and another pull request has been
                // opened since, opened_ is 4. The form's state now belongs to the new one and must
                // not be touched, so this branch works only on the captured ref and text.
                if (opened != opened_) {
                    // Submitted before the user left: a failure gives the body back to that pull
                    // request.
                    if (r || utf8::trim_whitespace(sent).empty()) return;
                    Q_EMIT operation_failed("github.pr.review.submit", r.error());
                    Q_EMIT write_failed_after_leaving(
                        ref, UnsentWrite{UnsentWrite::Kind::Review, sent, 0, {}, {}},
                        failure_message("submit the review", r.error()));
                    return;
                }
                submitting_review_ = false;
                review_in_flight_.reset();
                // The popover and the body are left as they are, so the user sees the error beside
                // the text and can submit again.
                if (!r) {
                    review_error_ = failure_message("submit the review", r.error());
                    Q_EMIT breadcrumb("Submit PR review failed");
                    Q_EMIT operation_failed("github.pr.review.submit", r.error());
                    return notify();
                }
                review_popover_open_ = false;
                review_reset_pending_ = false;
                review_event_ = ReviewEvent::Comment;
                review_error_.reset();
                // Text edited while the review was under way is kept: if "Fine" was sent and the
                // body now reads "Fine, one nit", the longer text stays.
                if (review_body_ == sent) review_body_.clear();
                // Submitting a review answers the request for it, so the viewer leaves the
                // requested reviewers at once, ahead of any reload.
                if (details_ && viewer_login_) {
                    remove_users_by_login(details_->requested_reviewers, *viewer_login_);
                    Q_EMIT details_changed(false);
                }
                Q_EMIT review_submitted(*r);
                Q_EMIT breadcrumb("Submit PR review succeeded");
                notify();
            }));
}

// ---- reviewers and assignees ----

std::vector<api::GithubPullRequestFilterOptionUser>* PrPeopleState::people(People which) {
    // The pointer leads into details_, so it holds only until the details are replaced or cleared.
    // Callers fetch it again instead of keeping it across a request.
    if (!details_) return nullptr;
    return which == People::Reviewers ? &details_->requested_reviewers : &details_->assignees;
}

// Typing a search leaves the last failure shown; opening a popover again clears it.
void PrPeopleState::set_reviewer_query(std::string text) {
    reviewer_query_ = std::move(text);
    notify();
}

void PrPeopleState::set_assignee_query(std::string text) {
    assignee_query_ = std::move(text);
    notify();
}

void PrPeopleState::request_reviewer(const std::string& text) {
    change_person(People::Reviewers, text, true);
}
void PrPeopleState::add_assignee(const std::string& text) {
    change_person(People::Assignees, text, true);
}
void PrPeopleState::remove_requested_reviewer(const std::string& login) {
    change_person(People::Reviewers, login, false);
}
void PrPeopleState::remove_assignee(const std::string& login) {
    change_person(People::Assignees, login, false);
}

// The one path for adding and removing both reviewers and assignees. A call made while another is
// running is ignored, even if it concerns the other list.
void PrPeopleState::change_person(People which, const std::string& text, bool add) {
    if (people_updating_) return;
    if (!details_ || !ref_) {
        people_error_ = "No pull request selected";
        return notify();
    }
    const std::string login(utf8::trim_whitespace(text));
    if (login.empty()) return;
    std::string& query = which == People::Reviewers ? reviewer_query_ : assignee_query_;
    // The comparison ignores ASCII case, so "Octocat" is refused when the author is "octocat".
    // Assignees have no such rule: authors may be assigned to their own pull request.
    if (add && which == People::Reviewers &&
        text_case::equal_ignoring_ascii_case(login, details_->author.login)) {
        people_error_ = "You cannot request a review from the pull request author.";
        return notify();
    }
    // Adding someone already listed is treated as done: the search is cleared and no request is
    // sent. A removal is not checked against the list and goes to the server.
    if (add && has_login(*people(which), login)) {
        query.clear();
        return notify();
    }
    people_updating_ = true;
    people_error_.reset();
    notify();
    // What the page shows after success; the server always gets the typed text.
    auto resolved = resolve_user_login(user_options_, login);
    requests_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, login, which, add] {
            const bool reviewers = which == People::Reviewers;
            if (add) {
                return reviewers
                           ? api.request_reviewers(ref.owner, ref.repo, ref.number, login)
                           : api.add_pull_request_assignees(ref.owner, ref.repo, ref.number, login);
            }
            return reviewers
                       ? api.remove_requested_reviewers(ref.owner, ref.repo, ref.number, login)
                       : api.remove_pull_request_assignees(ref.owner, ref.repo, ref.number, login);
        }).then(this, [this, which, add, login, resolved = std::move(resolved)](Status r) mutable {
            people_updating_ = false;
            if (!r) {
                const std::string what = which == People::Reviewers
                                             ? (add ? "request a review from " + login
                                                    : "remove " + login + " from the reviewers")
                                             : (add ? "assign " + login : "unassign " + login);
                people_error_ = failure_message(what, r.error());
                return notify();
            }
            // The details may have been replaced or cleared while the request ran, so the list is
            // looked up afresh and skipped when there is none.
            if (auto* list = people(which)) {
                if (add)
                    upsert_user_by_login(*list, std::move(resolved));
                else
                    remove_users_by_login(*list, login);
                Q_EMIT details_changed(false);
            }
            // Cleared only on success: after a failure the typed search stays for another try. A
            // removal leaves the search alone.
            if (add) (which == People::Reviewers ? reviewer_query_ : assignee_query_).clear();
            people_error_.reset();
            notify();
        }));
}

std::vector<std::string> PrPeopleState::reviewer_suggestions() const {
    if (!details_) return {};
    // The author is passed along here because a review can't be requested from them; the assignee
    // suggestions below pass none.
    return user_suggestions(user_options_, details_->requested_reviewers,
                            std::string_view(details_->author.login), reviewer_query_);
}

std::vector<std::string> PrPeopleState::assignee_suggestions() const {
    if (!details_) return {};
    return user_suggestions(user_options_, details_->assignees, std::nullopt, assignee_query_);
}

// ---- labels ----

void PrPeopleState::set_label_query(std::string text) {
    label_query_ = std::move(text);
    // Unlike the people searches, typing in the label search clears the last failure.
    labels_error_.reset();
    notify();
}

bool PrPeopleState::people_editable() const {
    // Only an open, unmerged pull request with loaded details can be edited, and not while a
    // change to its people is running. Labels have the same rule with their own busy flag, so a
    // slow label change doesn't lock the people.
    return details_ && !details_->merged_at &&
           details_->state == api::GithubPullRequestState::Open && !people_updating_;
}

void PrPeopleState::people_editor_opened() {
    // Opening the editor without an error to clear causes no notify.
    if (!people_error_) return;
    people_error_.reset();
    notify();
}

void PrPeopleState::labels_editor_opened() {
    if (!labels_error_) return;
    labels_error_.reset();
    notify();
}

bool PrPeopleState::labels_editable() const {
    return details_ && !details_->merged_at &&
           details_->state == api::GithubPullRequestState::Open && !labels_updating_;
}

std::vector<std::string> PrPeopleState::suggested_labels() const {
    if (!details_) return {};
    return label_suggestions(label_options_, details_->labels, label_query_);
}

void PrPeopleState::add_label(const std::string& text) {
    change_label(text, true);
}
void PrPeopleState::remove_label(const std::string& name) {
    change_label(name, false);
}

// The label counterpart of change_person(): one change at a time, surrounding whitespace trimmed,
// blank names ignored. Adding a label already present just clears the search, while a removal is
// always sent.
void PrPeopleState::change_label(const std::string& text, bool add) {
    if (labels_updating_) return;
    if (!details_ || !ref_) {
        labels_error_ = "No pull request selected";
        return notify();
    }
    const std::string name(utf8::trim_whitespace(text));
    if (name.empty()) return;
    if (add && has_label(details_->labels, name)) {
        label_query_.clear();
        return notify();
    }
    labels_updating_ = true;
    labels_error_.reset();
    notify();
    requests_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, name, add] {
            return add ? api.add_pull_request_labels(ref.owner, ref.repo, ref.number, name)
                       : api.remove_pull_request_labels(ref.owner, ref.repo, ref.number, name);
        }).then(this, [this, name, add](Status r) {
            labels_updating_ = false;
            if (!r) {
                labels_error_ = failure_message(
                    (add ? "add the label \"" : "remove the label \"") + name + "\"", r.error());
                return notify();
            }
            // The server has accepted the change by now, but the details may be gone; the signal
            // below is emitted either way.
            if (details_) {
                // Shown at once without colour; the refresh the page runs brings the colour.
                if (add)
                    upsert_label(details_->labels, {name, std::nullopt});
                else
                    remove_labels_by_name(details_->labels, name);
            }
            if (add) label_query_.clear();
            labels_error_.reset();
            Q_EMIT details_changed(true);
            notify();
        }));
}

} // namespace nubex::workspace::github_pr_page
