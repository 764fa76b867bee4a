// The actions menu's operations on the pull request's branch and draft state. Each is one
// request in flight at a time, in a task slot of its own; the outcome shows as a window
// notification.

#include "workspace/github_pr_page/github_pr_page.h"

#include "framework/strings.h"
#include "workspace/github_pr_page/overview/overview_rules.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_pr_page {

// Needs loaded details, because the owner, repo and number are read from details_. The
// updating_branch_ flag turns a second call away until the first ends, and it is cleared on both
// ways out: by the continuation when the reply arrives, and by the slot's cancel hook when the
// page is re-pointed first. Without the hook a cancelled update would leave the action blocked.
void GithubPrDetailsPage::update_branch() {
    if (updating_branch_ || !details_) return;
    updating_branch_ = true;
    const auto& repository = details_->repository;
    // The worker gets its own copies of the client and the three values: details_ can be reset or
    // replaced on the UI thread while the request is still running.
    update_branch_slot_.replace(
        fw::spawn_blocking([api = api_, owner = repository.owner, repo = repository.repo,
                            number = details_->number] {
            return api.update_pull_request_branch(owner, repo, number);
        }).then(this, [this](Status result) {
            updating_branch_ = false;
            if (result) {
                // The page shows the new head once the refresh lands; this says it worked.
                Q_EMIT notification_requested(false, QString(), QStringLiteral("Branch updated"));
                // The reply is a bare status, so nothing is patched locally; the new head, commits
                // and checks come from the loads restarted here.
                refresh();
            } else if (is_already_up_to_date(result.error().message())) {
                // An error whose message says there was nothing to update is shown as a plain
                // notice, with false as the first argument where a failure passes true. The branch
                // did not move, so no refresh follows.
                Q_EMIT notification_requested(false, QString(),
                                              QStringLiteral("Branch is already up to date"));
            } else {
                Q_EMIT notification_requested(true, QStringLiteral("Update branch failed"),
                                              fw::to_qstring(failure_message("update the branch",
                                                                             result.error())));
            }
            notify();
        }),
        [this] { updating_branch_ = false; });
    notify();
}

// One method serves both directions, with to_draft choosing the request and the wording of each
// outcome. details_->draft changes only after the server has agreed, so a failed request leaves
// the shown state as it was.
void GithubPrDetailsPage::set_draft_state(bool to_draft) {
    if (draft_updating_ || !details_) return;
    draft_updating_ = true;
    const auto& repository = details_->repository;
    draft_slot_.replace(
        fw::spawn_blocking([api = api_, owner = repository.owner, repo = repository.repo,
                            number = details_->number, node_id = details_->node_id, to_draft] {
            return to_draft ? api.convert_pull_request_to_draft(owner, repo, number, node_id)
                            : api.mark_ready_for_review(owner, repo, number, node_id);
        }).then(this, [this, to_draft](Status result) {
            draft_updating_ = false;
            if (result) {
                add_breadcrumb(to_draft ? "Convert pull request to draft succeeded"
                                        : "Mark pull request ready for review succeeded");
                // The details are not fetched again: the requested state is written into the
                // loaded ones, and only merge readiness may need another request.
                apply_draft_state(to_draft);
            } else {
                add_breadcrumb(to_draft ? "Convert pull request to draft failed"
                                        : "Mark pull request ready for review failed");
                report_operation_error(to_draft ? "github.pr.convert_to_draft"
                                                : "github.pr.ready_for_review",
                                       result.error());
                Q_EMIT notification_requested(true,
                                              to_draft ? QStringLiteral("Convert to draft failed")
                                                       : QStringLiteral("Ready for review failed"),
                                              fw::to_qstring(failure_message(
                                                  to_draft ? "convert the pull request to a draft"
                                                           : "mark the pull request ready for review",
                                                  result.error())));
            }
            notify();
        }),
        [this] { draft_updating_ = false; });
    notify();
}

void GithubPrDetailsPage::apply_draft_state(bool draft) {
    if (!details_) return;
    details_->draft = draft;
    on_overview_draft_changed();
    if (draft) {
        // Cancelled before the placeholder is set: a readiness reply still on its way would
        // otherwise land later and overwrite it.
        merge_readiness_slot_.cancel();
        merge_readiness_loading_ = false;
        merge_readiness_error_.reset();
        // No request is made for a draft; the readiness is built from the one held so far and the
        // head commit of the loaded details.
        merge_readiness_ = draft_merge_readiness(merge_readiness_, details_->head_sha);
    } else if (pr_ref_) {
        // The placeholder said "still a draft" and came from no reply: until the server's
        // readiness is in, whether the pull request can be merged is not known.
        merge_readiness_.reset();
        // This load leaves the held readiness on show while it runs, so without the reset above
        // the draft placeholder would stay visible until the reply.
        load_merge_readiness();
    }
    notify();
}

} // namespace nubex::workspace::github_pr_page
