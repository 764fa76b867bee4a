// Opening, loading and refreshing the pull request on show. Every load runs its request on the
// pool with copies of the client and the pull request's owner, repo and number, keeps its task
// in its own slot, and is stamped with the pull request and run it was started for: a result
// whose stamp is no longer current is dropped, and a load that is cancelled (replaced, or the
// page re-pointed) clears the flags it set.

#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_pr_page/overview/overview.h"

#include <algorithm>

#include "api/records/checks.h"
#include "core/process_memory.h"
#include "editor/editor.h"
#include "markdown/core/code_reference.h"
#include "markdown/core/parse_cache.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/services/failure_text.h"

namespace nubex::workspace::github_pr_page {

// Points the page at a pull request from scratch. The order matters: pr_ref_ has to be set before
// the loads, since each of them returns at once without it, and the reset has to come before them
// too, because it cancels the slots and clears the state that they then fill. The arguments are
// taken by value, so they stay valid when pr_ref_ is overwritten.
void GithubPrDetailsPage::load_pull_request(std::string owner, std::string repo,
                                            std::uint64_t number, PrOpenTarget target) {
    // Emitted while the members still describe the previous pull request, so a directly connected
    // listener sees the old state, not the new one.
    Q_EMIT repointed();
    active_tab_ = target.tab();
    pr_ref_ = PrRef{std::move(owner), std::move(repo), number};
    reset_pull_request_state(target);
    memory_to_give_back_ = true;
    // After the reset, so the context and the breadcrumb name no file or commit of the
    // previous pull request.
    update_crash_context();
    add_breadcrumb("Load pull request started");
    Q_EMIT window_activation_requested();
    // False marks a first load as opposed to a refresh; for the details, commits and checks it
    // changes only the wording of breadcrumbs and error reports.
    start_details_load(false);
    load_filter_options();
    load_conversation(true, "Load");
    start_commits_load(false);
    start_checks_load(false);
    load_merge_readiness();
    load_files();
    notify();
}

// Cancels the running tasks, then moves the generation on, then empties what they had filled. A
// result that still gets through carries the old generation and is dropped, so it cannot refill
// the members cleared below.
void GithubPrDetailsPage::reset_pull_request_state(const PrOpenTarget& target) {
    // Cancelling runs each running load's hook, which clears its flags; the new loads set
    // theirs as they start.
    details_slot_.cancel();
    commits_slot_.cancel();
    checks_slot_.cancel();
    conversation_slot_.cancel();
    filter_options_slot_.cancel();
    merge_readiness_slot_.cancel();
    files_slot_.cancel();
    update_branch_slot_.cancel();
    draft_slot_.cancel();
    attachment_slot_.cancel();
    // Outdates the stamps of every load at once: a file list started under generation 4 is ignored
    // once this has become 5, whatever its run number.
    ++load_generation_;

    details_.reset();
    details_error_.reset();
    // Taken from the opener, not cleared: it is what may be known of the pull request before the
    // first reply, and it is empty when the opener passed none.
    summary_ = target.summary;
    description_code_references_.clear();
    description_markdown_.reset();
    commits_.clear();
    commits_by_sha_.clear();
    // Moves with each replacement of the list, even by an empty one, so that a reader comparing
    // revisions notices the change.
    ++commits_revision_;
    checks_.reset();
    merge_readiness_.reset();
    issue_comments_.clear();
    reviews_.clear();
    review_comments_.clear();
    filter_option_users_.clear();
    filter_option_labels_.clear();
    files_by_path_.clear();
    // Starts again at 0, so the first file list of each pull request is run 1. Only the
    // load_generation_ half of the stamp then tells a late run 1 of the previous pull request from
    // run 1 of this one.
    files_generation_ = 0;

    selected_commit_sha_.reset();
    selected_file_key_.reset();
    pending_file_selection_.reset();
    // Set from the target instead of cleared, so a link to a review comment is remembered while
    // the files and the conversation are still loading.
    pending_review_comment_focus_ = target.review_comment_id;
    // The layout is taken from the settings again when the Changes tab is next shown.
    split_diff_view_ = false;
    show_unchanged_files_ = false;
    local_project_resolved_ = false;
    file_loading_ = false;
    updating_branch_ = false;
    draft_updating_ = false;

    conversation_loaded_ = false;
    commits_error_.reset();
    checks_error_.reset();
    merge_readiness_error_.reset();
    conversation_error_.reset();
    timeline_error_.reset();
    review_comment_error_.reset();
    user_options_error_.reset();
    label_options_error_.reset();
    files_error_.reset();

    reset_overview_state();
    reset_changes_state();
}

// Does its work at most once for each load_pull_request(), which sets the flag; a refresh in place
// does not set it again. While one of the listed loads is still pending it returns with the flag
// still set, so it has to be called again as loads end.
void GithubPrDetailsPage::give_back_memory_once_loaded() {
    if (!memory_to_give_back_) return;
    // The seven loads that opening starts. The slots for the branch update, the draft switch and
    // attachment links are left out, as they belong to single actions and need not hold this up.
    const fw::TaskSlot* loads[] = {
        &details_slot_,        &commits_slot_,         &checks_slot_, &conversation_slot_,
        &filter_options_slot_, &merge_readiness_slot_, &files_slot_};
    if (std::any_of(std::begin(loads), std::end(loads),
                    [](const fw::TaskSlot* slot) { return slot->is_pending(); }))
        return;
    memory_to_give_back_ = false;
    // By now the views have let go of the previous pull request and the replies of this one
    // have been read and applied. What both took was freed on the UI thread and on the pool
    // threads that read the replies, and each thread's allocator arena would keep its share
    // for reuse: one pull request after another, every arena would come to hold as much as the
    // largest reading it ever did.
    process_memory::give_back_freed_memory();
}

// Reloads what the tab on show needs and keeps the selected commit, unlike load_pull_request(),
// which clears all selections.
void GithubPrDetailsPage::refresh() {
    if (!pr_ref_) return;
    restart_loads(false);
}

// Details, readiness, commits and checks reload in every case; the rest depends on the tab. With
// every_tab false, the Overview tab adds the whole conversation and the filter options, while the
// Changes tab adds the review comments and the files. With it true, both tabs reload everything.
// Callers check pr_ref_ first.
void GithubPrDetailsPage::restart_loads(bool every_tab) {
    refresh_details();
    load_merge_readiness();
    start_commits_load(true);
    start_checks_load(true);
    if (active_tab_ == GithubPrTab::Overview) {
        load_conversation(true, "Refresh");
        load_filter_options();
        if (every_tab) reload_files();
    } else {
        // reload_files() clears selected_file_key_, so the key is kept here beforehand for the new
        // list.
        pending_file_selection_ = selected_file_key_;
        // The Changes tab shows only the review comments of the conversation.
        load_conversation(every_tab, "Refresh");
        reload_files();
        if (every_tab) load_filter_options();
    }
    notify();
}

// Normally a full load, which clears the selections and everything shown; of the page's own state
// only the choice of tab is carried over, by way of open_files.
void GithubPrDetailsPage::reload_pull_request() {
    if (!pr_ref_) return;
    if (has_unsent_text() || overview_->has_writes_in_flight()) {
        // Restarted in place, so the typed text stays where it is and a write that ends
        // meanwhile shows its outcome in its editor.
        restart_loads(true);
        return;
    }
    PrOpenTarget target;
    target.open_files = active_tab_ == GithubPrTab::Changes;
    const PrRef ref = *pr_ref_;
    load_pull_request(ref.owner, ref.repo, ref.number, target);
}

// Clears only the error: the details on show stay until the reply replaces them or a failure
// empties them.
void GithubPrDetailsPage::refresh_details() {
    if (!pr_ref_) return;
    details_error_.reset();
    start_details_load(true);
}

// ---- details ----------------------------------------------------------------------------------

void GithubPrDetailsPage::start_details_load(bool refresh) {
    if (!pr_ref_) return;
    details_slot_.cancel();
    const LoadStamp s = stamp(details_runs_);
    // No cancel hook is passed, unlike in the other loads: this one sets no loading flag that a
    // cancelled run would leave behind.
    details_slot_.replace(fw::spawn_blocking([api = api_, ref = *pr_ref_]() -> DetailsResult {
                              auto details = api.get_pull_request(ref.owner, ref.repo, ref.number);
                              if (!details) return std::unexpected(std::move(details).error());
                              LoadedDetails loaded;
                              // Scanned and parsed here: a description can be long.
                              if (details->body) {
                                  loaded.code_references =
                                      markdown::extract_code_references(*details->body);
                                  loaded.description =
                                      markdown::parse_markdown_shared(*details->body);
                              }
                              // Moved last, because both parses above read the body from details.
                              loaded.details = std::move(*details);
                              return loaded;
                          }).then(this, [this, s, refresh](DetailsResult result) {
        if (is_current(s, details_runs_)) on_details_result(std::move(result), refresh);
    }));
}

// A success replaces the details together with their parsed description; a failure empties them
// all, even on a refresh. From then on the actions that need details_, such as update_branch(), do
// nothing until a later load succeeds.
void GithubPrDetailsPage::on_details_result(DetailsResult result, bool refresh) {
    if (result) {
        description_code_references_ = std::move(result->code_references);
        description_markdown_ = std::move(result->description);
        details_ = std::move(result->details);
        // Called after both members are assigned, so the body and the parse handed over belong to
        // the same reply.
        overview_->set_description_parse(details_->body, description_markdown_);
        // The clone is looked up again for the new details, once.
        local_project_resolved_ = false;
        details_error_.reset();
        add_breadcrumb(refresh ? "Refresh PR details succeeded" : "Load PR details succeeded");
        // The argument says whether details are now present; the failure branch passes false once
        // they have been emptied.
        on_changes_details_changed(true);
    } else {
        details_.reset();
        description_code_references_.clear();
        description_markdown_.reset();
        details_error_ = failure_message("load the pull request", result.error());
        add_breadcrumb(refresh ? "Refresh PR details failed" : "Load PR details failed");
        report_operation_error(refresh ? "github.pr.details.refresh" : "github.pr.details",
                               result.error());
        on_changes_details_changed(false);
    }
    notify();
}

// ---- commits ----------------------------------------------------------------------------------

void GithubPrDetailsPage::start_commits_load(bool refresh) {
    if (!pr_ref_) return;
    // Has to come before the flag is set: the cancelled run's hook sets commits_loading_ to false,
    // and done in the other order it would wipe out the flag of the run starting here. The loads
    // below keep the same order.
    commits_slot_.cancel();
    commits_loading_ = true;
    commits_error_.reset();
    const LoadStamp s = stamp(commits_runs_);
    commits_slot_.replace(fw::spawn_blocking([api = api_, ref = *pr_ref_]() -> CommitsResult {
                              auto commits =
                                  api.list_pull_request_commits(ref.owner, ref.repo, ref.number);
                              if (!commits) return std::unexpected(std::move(commits).error());
                              LoadedCommits loaded;
                              loaded.commits = std::move(*commits);
                              // Sorted before it is indexed, so the index is built from the list
                              // in its final order. Both are done on the pool and keep that work
                              // off the UI thread.
                              sort_commits_newest_first(loaded.commits);
                              index_commits_by_sha(loaded.commits, loaded.by_sha);
                              return loaded;
                          })
                              .then(this,
                                    [this, s, refresh](CommitsResult result) {
                                        // An outdated result returns without touching
                                        // commits_loading_, which by then belongs to the newer
                                        // run.
                                        if (is_current(s, commits_runs_))
                                            on_commits_result(std::move(result), refresh);
                                    }),
                          [this] { commits_loading_ = false; });
}

// The list and its index are replaced or emptied together, and the revision moves on in both
// cases. The selected commit is then checked against the new index.
void GithubPrDetailsPage::on_commits_result(CommitsResult result, bool refresh) {
    commits_loading_ = false;
    if (result) {
        commits_ = std::move(result->commits);
        commits_by_sha_ = std::move(result->by_sha);
        commits_error_.reset();
        ++commits_revision_;
    } else {
        commits_error_ = failure_message("load the commits", result.error());
        commits_.clear();
        commits_by_sha_.clear();
        ++commits_revision_;
        add_breadcrumb(refresh ? "Refresh PR commits failed" : "Load PR commits failed");
        report_operation_error(refresh ? "github.pr.commits.refresh" : "github.pr.commits",
                               result.error());
    }
    // A commit can leave the list between two loads, for instance after a force-push. After a
    // failed load the index is empty, so whichever commit was selected is dropped as well.
    if (selected_commit_sha_ && !commits_by_sha_.contains(*selected_commit_sha_))
        drop_selected_commit();
    notify();
}

// Goes back to the files of the whole pull request but keeps the file: select_commit() ends in
// reload_files(), which clears selected_file_key_, so the key has to be saved first.
void GithubPrDetailsPage::drop_selected_commit() {
    pending_file_selection_ = selected_file_key_;
    select_commit(std::nullopt);
}

// ---- checks -----------------------------------------------------------------------------------

void GithubPrDetailsPage::start_checks_load(bool refresh) {
    if (!pr_ref_) return;
    checks_slot_.cancel();
    checks_loading_ = true;
    // checks_ itself is left alone, so during a refresh the earlier results stay available until
    // the reply.
    checks_error_.reset();
    const LoadStamp s = stamp(checks_runs_);
    checks_slot_.replace(fw::spawn_blocking([api = api_, ref = *pr_ref_] {
                             return api.get_pull_request_checks(ref.owner, ref.repo, ref.number);
                         })
                             .then(this,
                                   [this, s, refresh](ChecksResult result) {
                                       if (is_current(s, checks_runs_))
                                           on_checks_result(std::move(result), refresh);
                                   }),
                         [this] { checks_loading_ = false; });
}

void GithubPrDetailsPage::on_checks_result(ChecksResult result, bool refresh) {
    checks_loading_ = false;
    if (result) {
        checks_ = std::move(*result);
        checks_error_.reset();
        add_breadcrumb(refresh ? "Refresh PR checks succeeded" : "Load PR checks succeeded");
    } else {
        // A failure empties the earlier results, so the error does not stand beside checks that
        // may belong to an older head.
        checks_.reset();
        checks_error_ = failure_message("load the checks", result.error());
        add_breadcrumb(refresh ? "Refresh PR checks failed" : "Load PR checks failed");
        report_operation_error(refresh ? "github.pr.checks.refresh" : "github.pr.checks",
                               result.error());
    }
    notify();
}

// ---- conversation -----------------------------------------------------------------------------

void GithubPrDetailsPage::load_conversation(bool with_overview, std::string label) {
    if (!pr_ref_) return;
    // If the load replaced here served the Overview tab, its hook clears the Overview flags too,
    // since each hook holds its own run's with_overview. A load for the review comments alone
    // therefore leaves none of them stuck.
    conversation_slot_.cancel();
    // The request is the same either way and brings the whole conversation. with_overview decides
    // only whether the Overview tab shows this load as running and shows its failure; without it,
    // just the review comments do.
    if (with_overview) {
        conversation_loading_ = true;
        timeline_loading_ = true;
        conversation_error_.reset();
        timeline_error_.reset();
    }
    review_comments_loading_ = true;
    review_comment_error_.reset();
    const LoadStamp s = stamp(conversation_runs_);
    conversation_slot_.replace(
        fw::spawn_blocking([api = api_, ref = *pr_ref_]() -> ConversationResult {
            auto conversation = api.get_pull_request_conversation(ref.owner, ref.repo, ref.number);
            if (!conversation) return std::unexpected(std::move(conversation).error());
            // Parsed here: a conversation can hold hundreds of bodies, and long ones.
            BodyParses bodies = parse_conversation_bodies(*conversation);
            // The conversation is moved only now, after the line above has read its bodies.
            return LoadedConversation{std::move(*conversation), std::move(bodies)};
        })
            .then(this,
                  [this, s, with_overview, label](ConversationResult result) {
                      if (is_current(s, conversation_runs_))
                          on_conversation_result(std::move(result), with_overview, label);
                  }),
        [this, with_overview] {
            // Clears just the flags that this run set.
            if (with_overview) {
                conversation_loading_ = false;
                timeline_loading_ = false;
            }
            review_comments_loading_ = false;
        });
}

void GithubPrDetailsPage::on_conversation_result(ConversationResult result, bool with_overview,
                                                 const std::string& label) {
    // A failed load counts as loaded if it served the Overview tab, which then has an error to
    // show. A failed load of the review comments alone leaves the flag as it was, and a success
    // sets it in either case.
    if (result || with_overview) conversation_loaded_ = true;
    if (result) {
        // Handed over as shared, read-only data before apply_conversation() replaces the lists and
        // announces the change, so the parses are in place by then.
        overview_->set_loaded_bodies(std::make_shared<const BodyParses>(std::move(result->bodies)));
        apply_conversation(std::move(result->conversation));
        add_breadcrumb(label + " PR conversation succeeded");
    } else {
        const std::string text = failure_message("load the conversation", result.error());
        if (with_overview) {
            conversation_loading_ = false;
            timeline_loading_ = false;
            conversation_error_ = text;
            timeline_error_ = text;
        }
        // The comments and reviews already held are kept: unlike the commits and checks, they are
        // not emptied by a failure, and the error is set beside them.
        review_comments_loading_ = false;
        review_comment_error_ = text;
        add_breadcrumb(label + " PR conversation failed");
        report_operation_error("github.pr.conversation", result.error());
        on_changes_conversation_changed();
    }
    notify();
}

// Takes over the three lists of a reply and marks every part of the conversation as loaded. The
// reactions belong to details_ and arrive with the conversation, so they are copied across only
// when both name the same pull request.
void GithubPrDetailsPage::apply_conversation(api::GithubPullRequestConversation conversation) {
    // Reactions of another pull request's conversation (or of one that came before the
    // details) are dropped.
    if (details_ && details_->node_id == conversation.pull_request.node_id)
        details_->reactions = std::move(conversation.pull_request.reactions);
    issue_comments_ = std::move(conversation.issue_comments);
    reviews_ = std::move(conversation.reviews);
    review_comments_ = std::move(conversation.review_comments);
    // Also done for a load started without with_overview: the reply has filled the Overview lists
    // too, so an earlier error shown there no longer holds.
    conversation_loading_ = false;
    timeline_loading_ = false;
    review_comments_loading_ = false;
    conversation_error_.reset();
    timeline_error_.reset();
    review_comment_error_.reset();
    // Announced last, once the lists, flags and errors agree with each other.
    on_changes_conversation_changed();
}

// ---- filter options ---------------------------------------------------------------------------

void GithubPrDetailsPage::load_filter_options() {
    if (!pr_ref_) return;
    filter_options_slot_.cancel();
    user_options_loading_ = true;
    label_options_loading_ = true;
    user_options_error_.reset();
    label_options_error_.reset();
    const LoadStamp s = stamp(filter_options_runs_);
    // The request takes a list of repositories; here it holds one entry in the form owner/repo,
    // such as acme/tool.
    filter_options_slot_.replace(
        fw::spawn_blocking(
            [api = api_, repos = std::vector<std::string>{pr_ref_->owner + "/" + pr_ref_->repo}] {
                return api.get_pull_request_filter_options(repos);
            })
            .then(this,
                  [this, s](FilterOptionsResult result) {
                      if (is_current(s, filter_options_runs_))
                          on_filter_options_result(std::move(result));
                  }),
        [this] {
            user_options_loading_ = false;
            label_options_loading_ = false;
        });
}

// Fills the choices for people and labels from one reply. Both lists are emptied before the
// outcome is looked at, so after a failure the pickers offer nothing old, only the error.
void GithubPrDetailsPage::on_filter_options_result(FilterOptionsResult result) {
    user_options_loading_ = false;
    label_options_loading_ = false;
    filter_option_users_.clear();
    filter_option_labels_.clear();
    if (result) {
        filter_option_users_ = std::move(result->assignees);
        filter_option_labels_.reserve(result->labels.size());
        // Only the name of each label is kept; the rest of the record goes away with the reply.
        for (auto& label : result->labels)
            filter_option_labels_.push_back(std::move(label.name));
        user_options_error_.reset();
        label_options_error_.reset();
    } else {
        // One request fills both pickers: both say the same.
        user_options_error_ =
            failure_message("load the people and labels to choose from", result.error());
        label_options_error_ = user_options_error_;
    }
    notify();
}

// ---- merge readiness --------------------------------------------------------------------------

void GithubPrDetailsPage::load_merge_readiness() {
    if (!pr_ref_) return;
    // Cancelled before the flag is set, since the old run's hook clears it. apply_draft_state()
    // uses the same slot, so a conversion to draft also stops this load.
    merge_readiness_slot_.cancel();
    merge_readiness_loading_ = true;
    merge_readiness_error_.reset();
    // A readiness a reply brought stays on show until the next reply replaces it, as the checks
    // do: a refresh does not blank the status box or the merge form. Opening another pull
    // request has emptied it already.
    const LoadStamp s = stamp(merge_readiness_runs_);
    merge_readiness_slot_.replace(fw::spawn_blocking([api = api_, ref = *pr_ref_] {
                                      return api.get_merge_readiness(ref.owner, ref.repo,
                                                                     ref.number);
                                  })
                                      .then(this,
                                            [this, s](ReadinessResult result) {
                                                if (is_current(s, merge_readiness_runs_))
                                                    on_merge_readiness_result(std::move(result));
                                            }),
                                  [this] { merge_readiness_loading_ = false; });
}

void GithubPrDetailsPage::on_merge_readiness_result(ReadinessResult result) {
    merge_readiness_loading_ = false;
    if (result) {
        merge_readiness_error_.reset();
        merge_readiness_ = std::move(*result);
        add_breadcrumb("Load PR merge readiness succeeded");
    } else {
        merge_readiness_error_ = failure_message("check whether it can be merged", result.error());
        // Only a running refresh keeps the earlier readiness on show. Once the check has failed it
        // is emptied, so the page does not go on offering an answer that could not be confirmed.
        merge_readiness_.reset();
        add_breadcrumb("Load PR merge readiness failed");
        report_operation_error("github.pr.merge_readiness", result.error());
    }
    notify();
}

// ---- changed files and commit selection --------------------------------------------------------

void GithubPrDetailsPage::load_files() {
    if (!pr_ref_) return;
    files_slot_.cancel();
    files_loading_ = true;
    files_error_.reset();
    // files_generation_ counts the lists requested for this pull request. If a commit is selected
    // while list 1 is loading, list 2 starts, and a late reply stamped 1 no longer matches and is
    // dropped.
    const LoadStamp s{load_generation_, ++files_generation_};
    std::optional<std::string> commit;
    // An empty sha counts as no selection: commit then stays unset and the request names no
    // commit.
    if (selected_commit_sha_ && !selected_commit_sha_->empty()) commit = selected_commit_sha_;
    files_slot_.replace(
        fw::spawn_blocking([api = api_, ref = *pr_ref_, commit]() -> FilesResult {
            auto files = api.list_pull_request_files(ref.owner, ref.repo, ref.number, commit);
            if (!files) return std::unexpected(std::move(files).error());
            FilesByPath by_path;
            for (auto& file : *files) {
                std::string path = changed_file_path(file);
                // If two entries give the same path, the later one replaces the earlier, so the
                // map holds one file for each path.
                by_path.insert_or_assign(std::move(path), std::move(file));
            }
            return by_path;
        })
            .then(this,
                  [this, s](FilesResult result) {
                      // A reply for another pull request or an older list changes nothing, not even
                      // a repaint.
                      if (s.pull_request != load_generation_ || s.run != files_generation_) return;
                      on_files_result(std::move(result));
                  }),
        [this] { files_loading_ = false; });
}

void GithubPrDetailsPage::on_files_result(FilesResult result) {
    files_loading_ = false;
    if (result) {
        files_by_path_ = std::move(*result);
        files_error_.reset();
        // Announced in both branches after files_by_path_ has its final content, so the Changes
        // side reads either the new files or an empty map.
        on_changes_files_loaded();
        add_breadcrumb("Load PR files succeeded");
    } else {
        files_error_ = failure_message("load the changed files", result.error());
        // Emptied before the call below, which would otherwise work on the files of an earlier
        // list.
        files_by_path_.clear();
        on_changes_files_loaded();
        add_breadcrumb("Load PR files failed");
        report_operation_error("github.pr.files", result.error());
    }
    notify();
}

// Drops the current list before asking for the next, so the files of one commit are not shown
// under another. The selected file is dropped with it: a caller that wants to keep it must first
// copy selected_file_key_ into pending_file_selection_, as restart_loads() and
// drop_selected_commit() do.
void GithubPrDetailsPage::reload_files() {
    if (!pr_ref_) return;
    file_loading_ = false;
    files_error_.reset();
    files_by_path_.clear();
    selected_file_key_.reset();
    // Told after the list and the selection are cleared but before the new request starts, so the
    // Changes side lets go of the old files first.
    on_changes_files_reloading();
    load_files();
    notify();
}

// Shows the files of one commit or, for an empty value, those of the whole pull request. Selecting
// what is already selected does nothing, so the open file stays; to fetch the same list again,
// call reload_files().
void GithubPrDetailsPage::select_commit(std::optional<std::string> sha) {
    if (sha == selected_commit_sha_) return;
    // Assigned before the calls below: load_files(), reached through reload_files(), reads the
    // selection from this member to choose what to request.
    selected_commit_sha_ = std::move(sha);
    on_changes_commit_selected();
    update_crash_context();
    reload_files();
}

} // namespace nubex::workspace::github_pr_page
