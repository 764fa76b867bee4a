/*
 * Holds the state behind an issue's sheet: the loaded issue, the drafts typed on it, and the
 * requests that read or change it. Requests run on a worker with copied arguments, and their
 * callbacks update the state and notify the view. Loads carry a generation number so that a late
 * answer is dropped. A running write holds back loads, which wait until finish_write starts them,
 * and comment_busy holds back further writes. Leaving the issue goes through leave, which asks
 * first when has_unsent_text finds text that would be lost.
 */
#include "workspace/github_repo_page/issue_sheet.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "api/github_shared.h"
#include "api/github_shared_assets.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "markdown/code_block.h"
#include "markdown/core/inline_images.h"
#include "ui/github_url.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/notices.h"
#include "workspace/services/page.h"
#include "workspace/services/page_commands.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::github_repo_page {

namespace {

// Drafts and loaded bodies are compared in this form, so a change in outer whitespace alone does
// not count as an edit, and a blank draft counts as empty.
std::string trimmed(std::string_view text) { return std::string(utf8::trim_whitespace(text)); }

} // namespace

// The state is read before the reason, so an open issue reads "Open" whatever its reason says. The
// reason refines the label of an issue in another state.
IssueStateChip issue_state_chip(const api::GithubIssueDetails& issue) {
    using Tone = IssueStateChip::Tone;
    if (text_case::equal_ignoring_ascii_case(issue.state, "open")) return {"Open", Tone::Open};
    if (!issue.state_reason) return {"Closed", Tone::Closed};
    switch (*issue.state_reason) {
    case api::GithubIssueStateReason::Completed: return {"Closed", Tone::Closed};
    case api::GithubIssueStateReason::Reopened: return {"Reopened", Tone::Open};
    case api::GithubIssueStateReason::NotPlanned: return {"Not planned", Tone::NotPlanned};
    case api::GithubIssueStateReason::Duplicate: return {"Duplicate", Tone::NotPlanned};
    }
    // Reached when the reason holds a value outside the enumerators listed above.
    return {"Closed", Tone::Closed};
}

// Gives the GitHub login when the account has one, else the trimmed account name, and nothing when
// signed out or when that name is blank. own_comment_ids matches comment authors against it.
std::optional<std::string> viewer_login(const fw::GlobalStores& stores) {
    const auto state = auth_state::current_auth_state(stores);
    const auto* signed_in = std::get_if<auth_state::Authenticated>(&state);
    if (!signed_in) return std::nullopt;
    if (signed_in->user.github_login) return *signed_in->user.github_login;
    std::string name = trimmed(signed_in->user.name);
    if (name.empty()) return std::nullopt;
    return name;
}

// A missing body and a blank one are treated alike: for both, the fallback becomes the source to
// render.
std::string markdown_source_of(const std::optional<std::string>& body, const char* fallback) {
    std::string text = body ? trimmed(*body) : std::string();
    return text.empty() ? std::string(fallback) : text;
}

GithubIssueDetailsSheetView::GithubIssueDetailsSheetView(fw::GlobalStores& stores, fw::PlatformServices* platform,
                                                         std::string owner, std::string repo, std::uint64_t number,
                                                         std::optional<std::uint64_t> comment_id, QObject* parent)
    : fw::Model(parent), stores_(stores), platform_(platform), target_comment_id_(comment_id),
      highlight_cache_(std::make_shared<markdown::CodeBlockHighlightCache>()) {
    // Must be set before the load below, because start_load copies the client into the worker.
    if (const auto workspace_api = stores_.get<WorkspaceApi>()) api_ = workspace_api->client;
    load_issue_details(std::move(owner), std::move(repo), number);
}

GithubIssueDetailsSheetView::~GithubIssueDetailsSheetView() = default;

// ---- loading ----

bool GithubIssueDetailsSheetView::write_running() const {
    // The comment request flag covers both posting and deleting. Reactions are left out, so a
    // pending one delays neither a load nor a write.
    return description_save_in_flight_ || comment_request_in_flight_ || comment_update_in_flight_;
}

// Shows an issue, which may be the one already on show. Names are compared without regard to case,
// so "Acme/Tool" 7 and "acme/tool" 7 are the same issue and the text in the composer survives.
void GithubIssueDetailsSheetView::load_issue_details(std::string owner, std::string repo, std::uint64_t number) {
    // A draft belongs to the issue it was typed on: it never follows the sheet to another one.
    const bool same_issue = number == issue_number_ && text_case::equal_ignoring_ascii_case(owner, owner_) &&
                            text_case::equal_ignoring_ascii_case(repo, repo_);
    if (!same_issue) discard_drafts();
    if (write_running()) {
        // The write's result belongs to the issue on show; the switch follows once it is in.
        pending_load_ = PendingLoad{std::move(owner), std::move(repo), number};
        // The sheet keeps its present owner, repo and number until finish_write calls this method
        // again. A further request made while waiting replaces the stored one, so the last one
        // wins.
        return;
    }
    owner_ = std::move(owner);
    repo_ = std::move(repo);
    issue_number_ = number;
    // This is a full load even for the same issue: it closes open editors through
    // reset_edit_state, while the composer's text is kept.
    start_load();
    // Emitted after start_load, so listeners already see the new number and the loading mark.
    if (!same_issue) Q_EMIT issue_shown();
}

void GithubIssueDetailsSheetView::reload() {
    // Issue numbers start at 1, so with 0 there is nothing to load again.
    if (issue_number_ == 0) return;
    if (write_running()) {
        // The write's result comes first; the issue loads again in place once it is in, around
        // the editors the write leaves open. A switch to another issue already waiting wins.
        if (!pending_load_) reload_after_write_ = true;
        return;
    }
    start_load(true);
}

// Closes both editors and clears the errors for a load that replaces the issue. The composer's
// text is not touched; discard_drafts clears that. A reaction can still be pending, as it does not
// hold back a load, so it is cancelled here rather than left to run into the next issue.
void GithubIssueDetailsSheetView::reset_edit_state() {
    editing_description_ = false;
    description_initial_body_.reset();
    description_error_.reset();
    editing_comment_id_.reset();
    editing_comment_initial_body_.reset();
    comment_error_.reset();
    comment_edit_error_.reset();
    reaction_task_.cancel();
    reaction_error_.reset();
    clear_code_snippets();
}

void GithubIssueDetailsSheetView::start_load(bool in_place) {
    // In place, the thread on show stays until the new one is in, and so do the open editors
    // with their text: a refresh reloads the issue around what is being typed.
    // A write's failure stays too: it says why the text beside it is still unsent.
    if (in_place && issue_) {
        refreshing_ = true;
    } else {
        issue_.reset();
        loading_ = true;
        // An in-place load can get here when no issue is on show, for example after a failed load.
        // It shows the loading mark but still leaves the editing state alone.
        if (!in_place) reset_edit_state();
    }
    load_error_.reset();
    // Stops at the largest value instead of wrapping to 0, where the counter would run through
    // numbers already used.
    if (load_generation_ != UINT64_MAX) ++load_generation_;
    const std::uint64_t generation = load_generation_;
    // The worker gets copies, so a later switch of issue cannot change what it asks for. Replacing
    // the task lets go of the load before it; if that one's drop handler runs, its older
    // generation keeps it from clearing the marks of the new load.
    load_task_.replace(fw::spawn_blocking([api = api_, owner = owner_, repo = repo_, number = issue_number_] {
                           return api.get_issue(owner, repo, number);
                       }).then(this, [this, generation](LoadResult result) {
                           apply_load_result(generation, std::move(result));
                       }),
                       [this, generation] {
                           // Dropped without a newer load (the sheet went away): no mark stays.
                           if (generation == load_generation_) loading_ = refreshing_ = false;
                       });
    notify();
}

// Takes a load's answer on the model's side. If load 4 answers after load 5 was started, the
// generations differ and the answer is ignored, marks included, since those belong to load 5.
void GithubIssueDetailsSheetView::apply_load_result(std::uint64_t generation, LoadResult result) {
    if (generation != load_generation_) return;
    loading_ = refreshing_ = false;
    if (!result) {
        // A failed refresh takes the old thread away as well, so the error stands in its place.
        // The drafts are kept.
        issue_.reset();
        load_error_ = failure_text("load issue #" + std::to_string(issue_number_), result.error());
    } else {
        issue_ = std::move(*result);
        load_error_.reset();
        // An editor kept through a reload closes when its comment is no longer there.
        if (editing_comment_id_ &&
            std::none_of(issue_->comments.begin(), issue_->comments.end(),
                         [id = *editing_comment_id_](const auto& c) { return c.id == id; }))
            close_comment_edit();
        // The snippets belong to the text just replaced, so they go before references are
        // collected from the new one.
        clear_code_snippets();
        collect_code_references();
        load_issue_permalink_snippets();
    }
    notify();
    // The flag is used up by whichever load ends first, failed or not, so it cannot pull the
    // keyboard away later. It is read after notify, when the view has had the chance to draw the
    // composer.
    if (std::exchange(focus_composer_on_load_, false) && issue_ && !trimmed(composer_draft_).empty())
        Q_EMIT composer_focus_requested();
}

// Write callbacks call this last, after clearing their own flag, to start the load that had to
// wait. A waiting switch wins over a waiting refresh: if a refresh was asked for and then issue 9,
// just issue 9 is loaded.
void GithubIssueDetailsSheetView::finish_write() {
    if (write_running()) return;
    // Cleared even when a switch is about to win, or the refresh would come back after some later
    // write.
    const bool reload = std::exchange(reload_after_write_, false);
    if (pending_load_) {
        auto next = std::move(*pending_load_);
        pending_load_.reset();
        load_issue_details(std::move(next.owner), std::move(next.repo), next.number);
    } else if (reload) {
        start_load(true);
    }
}

void GithubIssueDetailsSheetView::show_comment(std::uint64_t id) {
    // Nothing is loaded here, and the id is stored without checking that the thread has such a
    // comment.
    target_comment_id_ = id;
    notify();
}

// Built from the repository and number in the loaded issue rather than from what was asked for, so
// there is no address before a load succeeds. Issue 7 of acme/tool gives the path
// /acme/tool/issues/7.
std::optional<std::string> GithubIssueDetailsSheetView::web_url() const {
    if (!issue_) return std::nullopt;
    return GITHUB_WEB_ORIGIN + "/" + issue_->repository.owner + "/" + issue_->repository.repo + "/issues/" +
           std::to_string(issue_->number);
}

void GithubIssueDetailsSheetView::open_on_github() {
    // An address no browser could be opened for is named in a notice, to be opened by hand.
    const auto url = web_url();
    if (url && platform_) (void)open_in_browser(stores_, *platform_, *url);
}

// ---- links ----

bool GithubIssueDetailsSheetView::on_markdown_link_click(const std::string& url, bool control_held) {
    // Tested before the control key, so attachments are resolved with or without it. The click is
    // reported as handled at once, while the address is still being resolved.
    if (markdown::is_user_attachment_url(url)) {
        // Resolved on the pool; the browser gets the resolved address, or the link itself.
        fw::spawn_blocking([api = api_, url] { return api::github_shared::attachment_link_target(api, url); })
            .then(this, [this](std::string target) {
                // Only web and mail addresses open; a refused one is not named in a notice.
                if (platform_ && fw::is_openable_url(target)) (void)open_in_browser(stores_, *platform_, target);
            })
            .detach();
        return true;
    }
    // False hands the link back to the caller, as it also does below for an address that is no
    // GitHub target.
    if (control_held) return false;
    const auto target = ui::parse_github_url(url);
    if (!target) return false;
    if (const auto* repo_target = std::get_if<ui::GithubRepoTarget>(&*target)) {
        const bool same_repository = text_case::equal_ignoring_ascii_case(repo_target->owner, owner_) &&
                                     text_case::equal_ignoring_ascii_case(repo_target->repo, repo_);
        if (same_repository && repo_target->issue_number) {
            // The issue is already on show, so nothing is left behind and no question about drafts
            // is needed; at most the target comment changes.
            if (*repo_target->issue_number == issue_number_) {
                if (repo_target->comment_id) show_comment(*repo_target->comment_id);
                return true;
            }
            follow_link(
                [this, target = *repo_target] {
                    // Set before the load so that the new issue is drawn with its target. A link
                    // without a comment id clears the old target this way.
                    target_comment_id_ = target.comment_id;
                    load_issue_details(target.owner, target.repo, *target.issue_number);
                },
                {DiscardCause::Kind::OpeningIssue, *repo_target->issue_number});
            return true;
        }
        // Reached for another repository, and for a link to this one that names no issue. The
        // sheet closes before the page behind it moves.
        follow_link([this, target = *repo_target] {
            Q_EMIT close_requested();
            navigation::open_github_repo_target(stores_, target);
        });
        return true;
    }
    // The pull request opens with this issue's repository as its origin, for its own links.
    follow_link([this, target = std::get<ui::GithubPrTarget>(*target), origin = std::make_pair(owner_, repo_)] {
        Q_EMIT close_requested();
        GithubPrDetailsPageHandle::open_pull_request(stores_, target, origin);
    });
    return true;
}

void GithubIssueDetailsSheetView::follow_link(std::function<void()> proceed, DiscardCause cause) {
    // The comment being typed goes with this issue and comes back when Back (or anything else)
    // shows the issue again. An open editor with a change still asks: its text only means
    // something against the issue as loaded here. A comment being posted stays where it is, the
    // post decides what becomes of it.
    const bool editor_changed = comment_edit_changed() || (editing_description_ && changed_description_text());
    // Handing the text over empties the composer, so leave finds nothing unsent and goes on
    // without a question. With no keeper set, the text stays and leave asks about it.
    if (draft_keeper_ && !editor_changed && !comment_request_in_flight_ && !trimmed(composer_draft_).empty())
        draft_keeper_(owner_, repo_, issue_number_, std::exchange(composer_draft_, std::string()));
    leave(std::move(proceed), {}, cause);
}

// ---- description ----

bool GithubIssueDetailsSheetView::comment_busy() const { return loading_ || refreshing_ || write_running(); }

void GithubIssueDetailsSheetView::set_description_draft(std::string text) {
    description_draft_ = std::move(text);
    notify();
}

// Gives the trimmed draft when it differs from the text the editor opened with, else nothing. "Fix
// it" with a trailing space is no change to "Fix it". An emptied draft is a change and gives an
// empty string, so a description can be cleared, unlike a comment.
std::optional<std::string> GithubIssueDetailsSheetView::changed_description_text() const {
    if (!description_initial_body_) return std::nullopt;
    std::string text = trimmed(description_draft_);
    if (text == trimmed(*description_initial_body_)) return std::nullopt;
    return text;
}

bool GithubIssueDetailsSheetView::can_save_description() const {
    return editing_description_ && !comment_busy() && changed_description_text().has_value();
}

bool GithubIssueDetailsSheetView::can_create_issue_comment() const {
    return !comment_busy() && issue_ && !trimmed(composer_draft_).empty();
}

void GithubIssueDetailsSheetView::start_description_edit() {
    if (comment_busy() || !issue_ || editing_description_) return;
    // An issue without a description is edited as empty text.
    description_draft_ = issue_->body.value_or("");
    editing_description_ = true;
    // A copy is kept because a refresh can replace the issue's body while the editor is open;
    // changes are still measured against what the user started from.
    description_initial_body_ = description_draft_;
    description_error_.reset();
    // Notified first, so the view can show the editor before it is asked to focus it.
    notify();
    Q_EMIT description_focus_requested();
}

void GithubIssueDetailsSheetView::cancel_description_edit() {
    // Refused while saving, because a failed save needs the editor and its draft for another try.
    if (description_save_in_flight_ || !editing_description_) return;
    editing_description_ = false;
    description_initial_body_.reset();
    description_error_.reset();
    notify();
}

void GithubIssueDetailsSheetView::update_issue_description() {
    if (comment_busy() || !editing_description_) return;
    auto text = changed_description_text();
    // Saving unchanged text just closes the editor and sends no request.
    if (!text) {
        cancel_description_edit();
        return;
    }
    // Set before the request starts: from here comment_busy refuses other edits and loads wait for
    // finish_write.
    description_save_in_flight_ = true;
    description_error_.reset();
    write_task_ = fw::spawn_blocking([api = api_, owner = owner_, repo = repo_, number = issue_number_,
                                      body = *text] { return api.update_issue_description(owner, repo, number, body); })
                      .then(this, [this](Result<api::GithubIssueDescriptionUpdate> result) {
                          description_save_in_flight_ = false;
                          if (!result) {
                              // The editor stays open with the draft, so Save can be tried again.
                              description_error_ = failure_text("save the description", result.error());
                          } else {
                              if (issue_) {
                                  // The body comes from the answer, not from the draft, and its
                                  // code references are taken again because the text has changed.
                                  issue_->body = result->body;
                                  issue_->updated_at = result->updated_at;
                                  description_code_references_ = markdown::extract_code_references(
                                      markdown_source_of(issue_->body, "No description provided."));
                                  load_issue_permalink_snippets();
                              }
                              editing_description_ = false;
                              description_initial_body_.reset();
                              description_error_.reset();
                          }
                          notify();
                          // Comes last because it may start loading another issue; by then this
                          // write's result is in place and its flag is cleared.
                          finish_write();
                      });
    notify();
}

// ---- comments ----

std::set<std::uint64_t> GithubIssueDetailsSheetView::own_comment_ids() const {
    // Stays empty when signed out or before the issue is loaded, which blocks comment editing.
    // Comments without an author are passed over.
    std::set<std::uint64_t> ids;
    const auto login = viewer_login(stores_);
    if (!login || !issue_) return ids;
    for (const auto& comment : issue_->comments) {
        if (comment.user && comment.user->login.size() == login->size() &&
            text_case::equal_ignoring_ascii_case(comment.user->login, *login))
            ids.insert(comment.id);
    }
    return ids;
}

void GithubIssueDetailsSheetView::set_comment_edit_draft(std::string text) {
    comment_edit_draft_ = std::move(text);
    notify();
}

void GithubIssueDetailsSheetView::set_composer_draft(std::string text) {
    composer_draft_ = std::move(text);
    notify();
}

// Blank text cannot be saved, so clearing the editor is not a way to delete a comment.
bool GithubIssueDetailsSheetView::can_save_comment_edit() const {
    if (comment_busy() || !editing_comment_id_ || !editing_comment_initial_body_) return false;
    const std::string text = trimmed(comment_edit_draft_);
    return !text.empty() && text != trimmed(*editing_comment_initial_body_);
}

void GithubIssueDetailsSheetView::start_comment_edit(std::uint64_t id) {
    if (comment_busy() || !issue_ || !own_comment_ids().contains(id)) return;
    // Opening it again would overwrite the draft being typed with the comment's saved text.
    if (editing_comment_id_ == id) return;
    // With no change in the open editor there is nothing to lose, so the other comment opens
    // without a question.
    if (!comment_edit_changed()) return open_comment_edit(id);
    // The answer comes after this returns; the sheet may be gone by then.
    const QPointer<GithubIssueDetailsSheetView> sheet(this);
    Q_EMIT discard_confirmation_requested(
        {DiscardCause::Kind::AnotherCommentEdit},
        [sheet, id] {
            if (sheet) sheet->open_comment_edit(id);
        },
        [sheet] {
            if (sheet) Q_EMIT sheet->comment_edit_focus_requested();
        });
}

void GithubIssueDetailsSheetView::open_comment_edit(std::uint64_t id) {
    // Checked again because the call may come from an answered question, and a load or write may
    // have begun, or the comment may have gone, in the meantime.
    if (comment_busy() || !issue_ || !own_comment_ids().contains(id)) return;
    const auto it = std::find_if(issue_->comments.begin(), issue_->comments.end(),
                                 [id](const auto& c) { return c.id == id; });
    if (it == issue_->comments.end()) return;
    comment_edit_draft_ = it->body.value_or("");
    editing_comment_id_ = id;
    editing_comment_initial_body_ = comment_edit_draft_;
    comment_edit_error_.reset();
    notify();
    Q_EMIT comment_edit_focus_requested();
}

// Does not notify, so callers do that themselves. The draft text is left behind, but without a
// comment id it no longer counts as unsent.
void GithubIssueDetailsSheetView::close_comment_edit() {
    editing_comment_id_.reset();
    editing_comment_initial_body_.reset();
    comment_edit_error_.reset();
}

void GithubIssueDetailsSheetView::cancel_comment_edit() {
    if (comment_update_in_flight_ || !editing_comment_id_) return;
    close_comment_edit();
    notify();
}

void GithubIssueDetailsSheetView::update_issue_comment() {
    if (comment_busy() || !editing_comment_id_) return;
    const std::uint64_t id = *editing_comment_id_;
    if (!own_comment_ids().contains(id) || !editing_comment_initial_body_) return;
    const std::string text = trimmed(comment_edit_draft_);
    // Blank or unchanged text closes the editor without a request, and the comment stays as it
    // was.
    if (text.empty() || text == trimmed(*editing_comment_initial_body_)) {
        close_comment_edit();
        notify();
        return;
    }
    comment_update_in_flight_ = true;
    comment_edit_error_.reset();
    write_task_ = fw::spawn_blocking([api = api_, owner = owner_, repo = repo_, number = issue_number_, id, text] {
                      return api.update_issue_comment(owner, repo, number, id, text);
                  }).then(this, [this](Result<api::GithubIssueDetailsComment> result) {
        comment_update_in_flight_ = false;
        if (!result) {
            // The editor is left open with its draft, so the save can be tried again.
            comment_edit_error_ = failure_text("save the comment", result.error());
        } else {
            upsert_issue_comment(std::move(*result));
            close_comment_edit();
        }
        notify();
        finish_write();
    });
    notify();
}

void GithubIssueDetailsSheetView::create_issue_comment() {
    if (comment_busy() || !issue_) return;
    const std::string text = trimmed(composer_draft_);
    if (text.empty()) return;
    // Blocks a second post of the same text while this one is running. Typing goes on, which is
    // why the sent text is captured and compared with the composer afterwards.
    comment_request_in_flight_ = true;
    comment_error_.reset();
    write_task_ = fw::spawn_blocking([api = api_, owner = owner_, repo = repo_, number = issue_number_, text] {
                      return api.create_issue_comment(owner, repo, number, text);
                  }).then(this, [this, text](Result<api::GithubIssueDetailsComment> result) {
        comment_request_in_flight_ = false;
        if (!result) {
            // The composer keeps what was typed.
            comment_error_ = failure_text("post the comment", result.error());
        } else {
            upsert_issue_comment(std::move(*result));
            comment_error_.reset();
            // Only the text that was sent goes: anything typed meanwhile stays.
            if (trimmed(composer_draft_) == text) composer_draft_.clear();
        }
        notify();
        // The keyboard goes back to the composer, for the next comment or another try.
        Q_EMIT composer_focus_requested();
        finish_write();
    });
    notify();
}

// Takes the comment off the list at once and puts it back if the request fails, so the view does
// not wait for the answer.
void GithubIssueDetailsSheetView::delete_issue_comment(std::uint64_t id) {
    if (comment_busy() || !issue_) return;
    auto& comments = issue_->comments;
    const auto it = std::find_if(comments.begin(), comments.end(), [id](const auto& c) { return c.id == id; });
    if (it == comments.end()) return;
    // Remembered so that a failed delete restores the comment to its old place in the thread.
    const std::size_t position = static_cast<std::size_t>(it - comments.begin());
    api::GithubIssueDetailsComment removed = std::move(*it);
    comments.erase(it);
    comment_request_in_flight_ = true;
    comment_error_.reset();
    write_task_ = fw::spawn_blocking([api = api_, owner = owner_, repo = repo_, number = issue_number_, id] {
                      return api.delete_issue_comment(owner, repo, number, id);
                  }).then(this, [this, id, position, removed = std::move(removed)](Status result) mutable {
        comment_request_in_flight_ = false;
        if (result) {
            if (editing_comment_id_ == id) {
                close_comment_edit();
                comment_update_in_flight_ = false;
            }
        } else {
            if (issue_) {
                auto& list = issue_->comments;
                // Capped at the list's length to keep the iterator valid. If the last of 3
                // comments was removed, position is 2 and the list now holds 2, so it goes back at
                // the end.
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())),
                            std::move(removed));
            }
            comment_error_ = failure_text("delete the comment", result.error());
        }
        notify();
        finish_write();
    });
    notify();
}

// Puts a saved or new comment into the thread: one with a known id is replaced where it stands,
// another is added at the end. Callers notify.
void GithubIssueDetailsSheetView::upsert_issue_comment(api::GithubIssueDetailsComment comment) {
    if (!issue_) return;
    auto& comments = issue_->comments;
    const auto it = std::find_if(comments.begin(), comments.end(),
                                 [&](const auto& c) { return c.id == comment.id; });
    if (it == comments.end()) {
        comments.push_back(std::move(comment));
        return;
    }
    // An answer may come without node id or reactions. The old ones are then kept, since
    // toggle_issue_reaction ignores a blank node id and the shown reactions would vanish.
    if (comment.node_id.empty()) comment.node_id = it->node_id;
    if (comment.reactions.empty()) comment.reactions = it->reactions;
    *it = std::move(comment);
}

// ---- reactions ----

void GithubIssueDetailsSheetView::toggle_issue_reaction(const std::string& node_id, api::GithubReactionContent content,
                                                        bool remove) {
    // One reaction runs at a time, and a click made meanwhile is ignored rather than queued.
    if (reaction_task_.is_pending() || trimmed(node_id).empty()) return;
    reaction_error_.reset();
    reaction_task_ = fw::spawn_blocking([api = api_, owner = owner_, repo = repo_, number = issue_number_, node_id,
                                         content, remove] {
                         return remove ? api.remove_issue_reaction(owner, repo, number, node_id, content)
                                       : api.add_issue_reaction(owner, repo, number, node_id, content);
                     }).then(this, [this, node_id, remove](Result<std::vector<api::GithubReactionGroup>> result) {
        if (!result) {
            // The node id is stored with the message to tell which item, the issue or one of its
            // comments, the failure belongs to.
            reaction_error_ = std::make_pair(
                node_id, failure_text(remove ? "remove the reaction" : "add the reaction", result.error()).text);
        } else {
            reaction_error_.reset();
            apply_reaction_result(node_id, std::move(*result));
        }
        notify();
    });
    notify();
}

void GithubIssueDetailsSheetView::apply_reaction_result(const std::string& node_id,
                                                        std::vector<api::GithubReactionGroup> groups) {
    // The target is looked up by node id when the answer arrives. If the issue or comment has gone
    // by then, the groups are dropped.
    if (!issue_) return;
    if (issue_->node_id == node_id) {
        issue_->reactions = std::move(groups);
        notify();
        return;
    }
    for (auto& comment : issue_->comments) {
        if (comment.node_id != node_id) continue;
        comment.reactions = std::move(groups);
        notify();
        return;
    }
}

// Runs proceed at once when nothing is unsent. Otherwise the view asks: discarding clears the
// drafts and then proceeds, keeping runs the optional kept callback and returns the keyboard to
// the text.
void GithubIssueDetailsSheetView::leave(std::function<void()> proceed, std::function<void()> kept,
                                        DiscardCause cause) {
    if (!has_unsent_text()) {
        proceed();
        return;
    }
    // The answer may come after the sheet is gone: then there is nothing left to leave.
    const QPointer<GithubIssueDetailsSheetView> sheet(this);
    Q_EMIT discard_confirmation_requested(
        cause,
        [sheet, proceed] {
            if (!sheet) return;
            // Cleared before proceeding, so that a step which checks for unsent text does not ask
            // again.
            sheet->discard_drafts();
            proceed();
        },
        [sheet, kept] {
            if (!sheet) return;
            if (kept) kept();
            sheet->return_to_unsent_text();
        });
}

// An emptied editor counts as changed too, although it cannot be saved, so leaving it still asks.
bool GithubIssueDetailsSheetView::comment_edit_changed() const {
    return editing_comment_id_ && editing_comment_initial_body_ &&
           trimmed(comment_edit_draft_) != trimmed(*editing_comment_initial_body_);
}

void GithubIssueDetailsSheetView::return_to_unsent_text() {
    // When several texts are unsent, the description editor comes first, then the comment editor,
    // then the composer.
    if (editing_description_ && changed_description_text()) {
        Q_EMIT description_focus_requested();
    } else if (comment_edit_changed()) {
        Q_EMIT comment_edit_focus_requested();
    } else if (!trimmed(composer_draft_).empty()) {
        // The composer is drawn under the issue: before it is in, the keyboard goes there once
        // it is.
        if (issue_) Q_EMIT composer_focus_requested();
        else focus_composer_on_load_ = true;
    }
}

void GithubIssueDetailsSheetView::discard_drafts() {
    composer_draft_.clear();
    comment_edit_draft_.clear();
    description_draft_.clear();
    // An editor whose save is still running is not closed here; the callback of that save deals
    // with it.
    if (!comment_update_in_flight_) close_comment_edit();
    if (!description_save_in_flight_) {
        editing_description_ = false;
        description_initial_body_.reset();
        description_error_.reset();
    }
    comment_error_.reset();
    notify();
}

// Whitespace alone in the composer is not worth a question. The description counts while its
// editor is open and its text has changed.
bool GithubIssueDetailsSheetView::has_unsent_text() const {
    if (!trimmed(composer_draft_).empty() || comment_edit_changed()) return true;
    return editing_description_ && changed_description_text().has_value();
}

} // namespace nubex::workspace::github_repo_page
