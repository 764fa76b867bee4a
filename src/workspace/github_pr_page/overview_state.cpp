// The Overview tab's share of the page: the page owns the Overview's models, pushes what it
// loaded into them after every change, takes back what the Overview wrote (the pull request's
// record, its conversation) and does what the Overview asks (reloads, notifications, reports).

#include "editor/editor.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/github_pr_page.h"

#include "framework/executor.h"
#include "framework/stores.h"
#include "framework/strings.h"
#include "ui/github_url.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_code.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page.h"

namespace nubex::workspace::github_pr_page {

namespace {
// At most this many permalinks of the conversation's bodies are fetched for one pull request.
constexpr std::size_t OVERVIEW_PERMALINKS = 64;
} // namespace

void GithubPrDetailsPage::init_overview_state() {
    overview_ = std::make_unique<PrOverview>(api_);
    overview_->set_platform(&platform_);
    PrOverview& o = *overview_;
    connect(this, &Page::changed, this, &GithubPrDetailsPage::sync_overview);
    connect(&o, &fw::Model::changed, this, &GithubPrDetailsPage::withdraw_leave_question_if_sent);
    connect(&o, &PrOverview::details_edited, this, [this] {
        if (!details_ || !overview_->details()) return;
        details_ = overview_->details();
        notify();
    });
    // A saved description may name other code: its permalinks are fetched as for a loaded one
    // (each once), and the previews are built again for the new text.
    connect(&o.conversation(), &PrConversation::description_saved, this,
            [this](const std::optional<std::string>&, const std::string&,
                   const std::vector<markdown::CodeReference>& code_references) {
                description_code_references_ = code_references;
                changes_->load_permalink_snippets(description_code_references_);
                // A details load still running was sent before the server took the new text
                // and would bring the old description back: a fresh one replaces it.
                if (details_slot_.is_pending()) refresh_details();
            });
    connect(&o, &PrOverview::conversation_edited, this, [this] {
        const PrConversation& c = overview_->conversation();
        issue_comments_ = c.issue_comments();
        reviews_ = c.reviews();
        review_comments_ = c.review_comments();
        on_changes_conversation_changed();
        notify();
    });
    // A merged pull request is shown again from fresh loads.
    connect(&o, &PrOverview::reload_requested, this, &GithubPrDetailsPage::reload_pull_request);
    connect(&o, &PrOverview::branch_work_requested, this,
            [this] { changes_->open_pr_branch_in_git_page(); });
    connect(&o, &PrOverview::details_refresh_requested, this,
            &GithubPrDetailsPage::refresh_details);
    connect(&o, &PrOverview::readiness_reload_requested, this,
            &GithubPrDetailsPage::load_merge_readiness);
    // After a review only the review comments show as loading; the timeline stays as it is.
    connect(&o, &PrOverview::conversation_reload_requested, this,
            [this] { load_conversation(false, "Refresh"); });
    connect(&o, &PrOverview::home_refresh_requested, this, [this] {
        if (!auth_state::is_signed_in(stores_)) return;
        if (auto home = stores_.get<GithubPageHandle>(); home && home->page) home->page->refresh();
    });
    // The popover closes on success; the window says the review went, as it does for a branch
    // update.
    connect(&o.people(), &PrPeopleState::review_submitted, this, [this] {
        Q_EMIT notification_requested(false, QString(), QStringLiteral("Review submitted"));
    });
    connect(&o, &PrOverview::notification, this,
            [this](bool is_error, const std::string& title, const std::string& message) {
                Q_EMIT notification_requested(is_error, fw::to_qstring(title),
                                              fw::to_qstring(message));
            });
    connect(&o, &PrOverview::breadcrumb, this,
            [this](const std::string& message) { add_breadcrumb(message); });
    connect(
        &o, &PrOverview::operation_failed, this,
        [this](const std::string& key, const Error& error) { report_operation_error(key, error); });
    connect(&o, &PrOverview::repository_requested, this,
            [this](const std::string& owner, const std::string& repo) {
                GithubRepoPageHandle::open_repository(
                    stores_, ui::GithubRepoTarget{owner, repo, {}, {}, {}});
            });
    connect(&o, &PrOverview::commit_selected, this, [this](const std::string& sha) {
        select_commit(sha);
        set_active_tab(GithubPrTab::Changes);
    });
}

void GithubPrDetailsPage::reset_overview_state() {
    overview_commits_revision_ = commits_revision_;
    overview_->open(pr_ref_);
}

void GithubPrDetailsPage::on_overview_draft_changed() {
    overview_->merge().reset_after_draft_change();
}

void GithubPrDetailsPage::sync_overview() {
    PrOverview& o = *overview_;
    if (o.details() != details_) o.set_details(details_);
    if (overview_commits_revision_ != commits_revision_) {
        overview_commits_revision_ = commits_revision_;
        o.set_commits(commits_);
    }
    if (o.checks() != checks_) o.set_checks(checks_);
    const PrConversation& c = o.conversation();
    if (c.issue_comments() != issue_comments_ || c.reviews() != reviews_ ||
        c.review_comments() != review_comments_) {
        o.set_conversation(issue_comments_, reviews_, review_comments_);
    }
    PrPeopleState& people = o.people();
    if (people.user_options() != filter_option_users_ ||
        people.label_options() != filter_option_labels_) {
        people.set_options(filter_option_users_, filter_option_labels_);
    }
    if (auto login = viewer_login(); login != people.viewer_login())
        people.set_viewer_login(std::move(login));
    o.merge().set_readiness(merge_readiness_, merge_readiness_loading_, merge_readiness_error_);
    if (o.selected_commit_sha() != selected_commit_sha_)
        o.set_selected_commit_sha(selected_commit_sha_);
    PrOverview::Loads loads;
    loads.commits_loading = commits_loading_;
    loads.conversation_loading = conversation_loading_ || timeline_loading_;
    loads.conversation_unknown = !conversation_loaded_ && loads.conversation_loading;
    loads.checks_loading = checks_loading_;
    loads.commits_error = commits_error_;
    // One conversation request carries the three lists: its failure is each list's.
    loads.issue_comments_error = conversation_error_;
    loads.reviews_error = conversation_error_;
    loads.review_comments_error = review_comment_error_;
    loads.checks_error = checks_error_;
    loads.user_options_loading = user_options_loading_;
    loads.label_options_loading = label_options_loading_;
    loads.user_options_error = user_options_error_;
    loads.label_options_error = label_options_error_;
    o.set_loads(std::move(loads));
    o.set_local_clone(local_project_state() != LocalProjectState::Unavailable,
                      changes_->checking_out_branch() || changes_->updating_to_head());
    sync_overview_code();
}

// The Overview's code previews follow the conversation, the fetched permalink snippets and the
// fetched file texts; the permalinks in its bodies are fetched through the Changes tab's
// snippet cache (a few at a time, each once per pull request).
void GithubPrDetailsPage::sync_overview_code() {
    PrOverview& o = *overview_;
    const auto& snippets = changes_->code_snippets();
    const auto& contents = changes_->file_contents_cache();
    std::size_t body_bytes = 0;
    for (const auto& c : issue_comments_)
        body_bytes += c.body.size();
    for (const auto& r : reviews_)
        body_bytes += r.body ? r.body->size() : 0;
    for (const auto& c : review_comments_)
        body_bytes += c.body.size();
    std::string key = std::to_string(snippets.size()) + ' ' + std::to_string(contents.size()) +
                      ' ' + std::to_string(issue_comments_.size()) + ' ' +
                      std::to_string(reviews_.size()) + ' ' +
                      std::to_string(review_comments_.size()) + ' ' + std::to_string(body_bytes) +
                      ' ' + selected_commit_sha_.value_or("");
    if (details_) {
        key += ' ' + std::to_string(details_->number) + ' ' + details_->head_sha + ' ' +
               std::to_string(std::hash<std::string>{}(details_->body.value_or("")));
    }
    if (key == overview_code_key_ && o.code_previews_revision() == overview_code_revision_) return;
    overview_code_key_ = std::move(key);

    changes_->load_permalink_snippets(
        conversation_code_references(issue_comments_, reviews_, review_comments_,
                                     GithubPrChanges::SNIPPETS_PER_COMMENT, OVERVIEW_PERMALINKS));
    auto table = std::make_shared<markdown::CodeReferenceTable>();
    for (const auto& [url, snippet] : snippets)
        if (snippet) table->emplace(url, *snippet);
    std::unordered_map<std::uint64_t, std::string> thread_code;
    const auto sources = file_source_refs(details_, selected_commit_sha_, commits_by_sha_);
    if (sources && !contents.empty()) {
        const CommentsById by_id = comments_by_id(review_comments_);
        for (const auto& entry : o.timeline()) {
            const auto* e = std::get_if<TimelineEvent>(&entry);
            if (!e || e->kind != TimelineEvent::Kind::Thread) continue;
            if (auto s = thread_code_preview(e->id, by_id, changes_->files(), contents, sources)) {
                thread_code.emplace(e->id, s->url);
                table->insert_or_assign(s->url, std::move(*s));
            }
        }
    }
    o.set_code_previews(std::move(table), std::move(thread_code));
    overview_code_revision_ = o.code_previews_revision();
}

// ---- leaving with unsent text -------------------------------------------------------------------

bool GithubPrDetailsPage::has_unsent_text() const {
    // Text typed on the Overview and a comment typed in the diff are both lost by leaving.
    return overview_->has_unsent_text() || changes_->diff_editor().has_unsent_comment();
}

void GithubPrDetailsPage::withdraw_leave_question_if_sent() {
    if (!leave_pending() || has_unsent_text()) return;
    // After the turn: the write that sent the text is still finishing its own update.
    fw::executor().post(this, [this] {
        if (!leave_pending() || has_unsent_text()) return;
        Q_EMIT leave_question_withdrawn();
        answer_leave(true);
    });
}

bool GithubPrDetailsPage::has_unsaved_edits() const {
    return pr_ref_.has_value() && has_unsent_text();
}

void GithubPrDetailsPage::settle_unsaved_edits(std::function<void()> proceed,
                                               std::function<void()> stopped) {
    if (!has_unsaved_edits()) return proceed();
    pending_open_.reset();
    pending_quit_ = PendingQuit{std::move(proceed), std::move(stopped)};
    Q_EMIT leave_confirmation_requested();
}

bool GithubPrDetailsPage::may_open(const PrRef& ref, const PrOpenTarget& target,
                                   std::optional<GithubPrRef> origin, bool from_route) {
    if (!pr_ref_ || !has_unsent_text() || leave_agreed_) {
        pending_open_.reset();
        return true;
    }
    // The question follows the latest ask: a quit it was asked for is stopped.
    stop_pending_quit();
    pending_open_ = PendingOpen{ref, target, std::move(origin), from_route};
    Q_EMIT leave_confirmation_requested();
    return false;
}

void GithubPrDetailsPage::stop_pending_quit() {
    if (!pending_quit_) return;
    PendingQuit quit = std::move(*pending_quit_);
    pending_quit_.reset();
    if (quit.stopped) quit.stopped();
}

void GithubPrDetailsPage::drop_leave_question() {
    if (!leave_pending()) return;
    pending_open_.reset();
    stop_pending_quit();
    Q_EMIT leave_question_withdrawn();
}

std::string GithubPrDetailsPage::leave_consequence() const {
    if (pending_quit_) return "Quitting discards it.";
    if (!pending_open_) return {};
    const std::string number = "pull request #" + std::to_string(pending_open_->ref.number);
    // A route that names another pull request comes from Back; an open names its target.
    return (pending_open_->from_route ? "Going back to " + number : "Opening " + number) +
           " discards it.";
}

void GithubPrDetailsPage::answer_leave(bool leave) {
    if (pending_quit_) {
        PendingQuit quit = std::move(*pending_quit_);
        pending_quit_.reset();
        // Quitting goes on with the text where it is: should another page keep the program
        // open, nothing was lost.
        if (leave) return quit.proceed();
        if (quit.stopped) quit.stopped();
        return return_to_unsent_text();
    }
    if (!pending_open_) return;
    PendingOpen pending = std::move(*pending_open_);
    pending_open_.reset();
    if (!leave) return return_to_unsent_text();
    // The typed text goes with the pull request it was typed for.
    overview_->open(pr_ref_);
    if (pending.from_route) {
        origin_ref_.reset();
        load_pull_request(pending.ref.owner, pending.ref.repo, pending.ref.number, pending.target);
    } else {
        leave_agreed_ = true;
        open_pull_request(pending.ref.owner, pending.ref.repo, pending.ref.number,
                          std::move(pending.origin), pending.target);
        leave_agreed_ = false;
    }
}

void GithubPrDetailsPage::return_to_unsent_text() {
    if (!pr_ref_) return;
    const bool on_overview = overview_->has_unsent_text();
    const bool in_diff = changes_->diff_editor().has_unsent_comment();
    if (!on_overview && !in_diff) return;
    GithubPrTab tab = active_tab_;
    if (tab == GithubPrTab::Overview && !on_overview) tab = GithubPrTab::Changes;
    if (tab == GithubPrTab::Changes && !in_diff) tab = GithubPrTab::Overview;
    // The route may name another page or pull request (the question came from elsewhere, or
    // Back already moved it): it goes back to this one without a history entry of its own.
    const std::string route = pull_request_route(*pr_ref_, tab);
    if (navigation::current_location(stores_) != route) {
        if (navigation::page_kind_for_location(navigation::current_location(stores_)) ==
            navigation::WorkspaceRoute::GithubPr)
            navigation::set_router_location(stores_, route);
        else
            navigation::navigate(stores_, route);
    }
    if (active_tab_ != tab) set_active_tab(tab);
    // After the page switch has placed the keyboard on the page (and the Changes tab on its
    // file tree): the composer takes it then.
    fw::executor().post_next_frame(this, [this, tab] {
        if (tab == GithubPrTab::Overview)
            overview_->reopen_unsent_text();
        else
            changes_->diff_editor().reopen_unsent_comment();
    });
}

} // namespace nubex::workspace::github_pr_page
