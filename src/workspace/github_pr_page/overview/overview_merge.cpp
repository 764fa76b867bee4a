/*
 * Holds the merge form of one pull request and sends the merge itself. Details and readiness are
 * handed in; each changed readiness settles the chosen method again, and the form's visibility and
 * submit checks are computed from the two. A pending flag marks the form as stale while its
 * popover is closed, so the reset happens on the next opening. The merge runs in a blocking task
 * on copied values, and its callback records the error or closes the popover, then signals what
 * has to be loaded again.
 */
#include "workspace/github_pr_page/overview/overview_merge.h"

#include "api/client_errors.h"
#include "core/utf8.h"
#include "workspace/github_pr_page/overview/overview_rules.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_pr_page {

using api::GithubPullRequestMergeMethod;

PrMergeState::PrMergeState(api::ApiClient api, QObject* parent)
    : fw::Model(parent), api_(std::move(api)) {}

void PrMergeState::open(std::optional<PrRef> ref) {
    // Goes first: the callback of a merge still running would otherwise write its outcome into the
    // state of the pull request opened here.
    requests_.cancel_all();
    ref_ = std::move(ref);
    details_.reset();
    // Each pull request starts from merge, which stays while its readiness offers it.
    merge_method_ = GithubPullRequestMergeMethod::Merge;
    readiness_.reset();
    readiness_loading_ = false;
    readiness_error_.reset();
    popover_open_ = false;
    form_reset_pending_ = true;
    merging_ = false;
    merge_error_.reset();
    commit_title_.clear();
    commit_message_.clear();
    notify();
}

void PrMergeState::set_details(std::optional<api::GithubPullRequestDetails> details) {
    details_ = std::move(details);
    notify();
}

void PrMergeState::settle_method() {
    merge_method_ = settle_merge_method(readiness_, merge_method_);
}

void PrMergeState::reset_form() {
    settle_method();
    merge_error_.reset();
    commit_title_.clear();
    commit_message_.clear();
}

void PrMergeState::set_readiness(std::optional<api::GithubPullRequestMergeReadiness> readiness,
                                 bool loading, std::optional<std::string> error) {
    // Handing in the same readiness again causes no notify, so repeated loads with an unchanged
    // result don't redraw the form.
    if (readiness == readiness_ && loading == readiness_loading_ && error == readiness_error_)
        return;
    readiness_ = std::move(readiness);
    readiness_loading_ = loading;
    readiness_error_ = std::move(error);
    settle_method();
    notify();
}

void PrMergeState::reset_after_draft_change() {
    popover_open_ = false;
    // Only marks the form: a typed title and message stay in place until the popover opens and
    // reset_form() clears them.
    form_reset_pending_ = true;
    merge_error_.reset();
    notify();
}

// Positions count from 0 in the order of available_methods: with two methods listed, 0 and 1 are
// accepted, while -1 and 2 are ignored without a notify.
void PrMergeState::choose_method(int position) {
    if (!readiness_ || position < 0 ||
        position >= static_cast<int>(readiness_->available_methods.size())) {
        return;
    }
    merge_method_ = readiness_->available_methods[position];
    merge_error_.reset();
    notify();
}

void PrMergeState::set_commit_title(std::string text) {
    commit_title_ = std::move(text);
    notify();
}

void PrMergeState::set_commit_message(std::string text) {
    commit_message_ = std::move(text);
    notify();
}

void PrMergeState::set_popover_open(bool open) {
    popover_open_ = open;
    // The reset runs once per mark. Closing the popover this way and opening it again keeps the
    // typed title, message and method, since the flag is already down.
    if (open && form_reset_pending_) {
        form_reset_pending_ = false;
        reset_form();
    }
    notify();
}

void PrMergeState::cancel_merge() {
    // A running merge can't be called back, so the form stays as it is until the answer arrives.
    if (merging_) return;
    popover_open_ = false;
    // The reset happens right here, so the next opening has none left to do.
    form_reset_pending_ = false;
    reset_form();
    notify();
}

bool PrMergeState::submit_disabled() const {
    return merging_ || !readiness_ || !readiness_->can_merge_now ||
           !method_available(*readiness_, merge_method_);
}

bool PrMergeState::methods_shown() const {
    return readiness_ && !readiness_->available_methods.empty() &&
           (readiness_->status == api::GithubPullRequestMergeReadinessStatus::Ready ||
            readiness_->status == api::GithubPullRequestMergeReadinessStatus::Blocked);
}

bool PrMergeState::commit_fields_shown() const {
    // The fields go with the method group: a readiness that is checking, forbidden, a draft,
    // closed or merged offers neither, whatever methods it lists.
    return methods_shown() && method_available(*readiness_, merge_method_) &&
           merge_method_ != GithubPullRequestMergeMethod::Rebase;
}

void PrMergeState::merge_pull_request() {
    if (merging_) return;
    // The dereferences of ref_ and readiness_ further down rely on this refusal having stopped a
    // merge without a pull request or readiness.
    if (auto refusal = merge_refusal(details_.has_value() && ref_, readiness_, merge_method_)) {
        merge_error_ = std::move(*refusal);
        return notify();
    }
    merging_ = true;
    merge_error_.reset();
    notify();
    // Whitespace decides only whether a text counts as absent: "  " is sent as no title, while "
    // Fix " goes out with its spaces.
    auto text_or_none = [](const std::string& t) -> std::optional<std::string> {
        if (utf8::trim_whitespace(t).empty()) return std::nullopt;
        return t;
    };
    // The head the readiness was judged on: a head that moved since makes the server refuse.
    requests_.add(
        fw::spawn_blocking([api = api_, ref = *ref_, method = merge_method_,
                            head = readiness_->current_head_sha, title = text_or_none(commit_title_),
                            message = text_or_none(commit_message_)] {
            return api.merge_pull_request(ref.owner, ref.repo, ref.number, method, head, title,
                                          message);
        }).then(this, [this](Result<api::GithubPullRequestMergeResult> r) {
            merging_ = false;
            if (!r) {
                merge_error_ = failure_message("merge the pull request", r.error());
                Q_EMIT breadcrumb("Merge pull request failed");
                Q_EMIT operation_failed("github.pr.merge", r.error());
                const auto api_error = api::api_error_of(r.error());
                // 405 (not allowed) and 409 (conflict) mean the readiness shown no longer matches
                // the server, so it is asked for again; other failures only show their message.
                if (api_error && (api_error->status == 405 || api_error->status == 409)) {
                    Q_EMIT readiness_reload_requested();
                }
            } else if (!r->merged) {
                // The request went through but nothing was merged: the server's own message is
                // shown and the popover stays open.
                merge_error_ = r->message;
            } else {
                popover_open_ = false;
                form_reset_pending_ = true;
                merge_error_.reset();
                Q_EMIT breadcrumb("Merge pull request succeeded");
                Q_EMIT merged();
            }
            notify();
        }));
}

} // namespace nubex::workspace::github_pr_page
