// The Git page's set-up, the repository selection, the view modes and the small setters the
// view calls. The other parts of the page are in the git_page_*.cpp files beside this one.

#include "workspace/git_page/git_page.h"

#include <filesystem>

#include "core/utf8.h"
#include "crash/sentry_context.h"
#include "framework/executor.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "git/discover.h"
#include "terminal/terminal_view.h"
#include "workspace/config/config.h"
#include "workspace/config/file_kind.h"
#include "workspace/settings/app_settings.h"
#include "workspace/git_page/git_page_handle.h"
#include "workspace/services/own_state.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::git_page {

GitPage::GitPage(fw::GlobalStores& stores, fw::PlatformServices& platform,
                 GitPageReporter reporter, QObject* parent)
    : Page("git", parent), stores_(stores), platform_(platform), reporter_(std::move(reporter)) {
    const auto recent = config::load_recent_repositories();
    const auto settings = stores_.get_or_default<config::AppSettings>();
    unified_file_view_ = settings.git_unified_file_view;
    split_diff_view_ = settings.split_diff_view;
    hide_whitespace_ = settings.hide_whitespace;
    // A start in a folder that is not a work tree shows why, and no other repository.
    if (auto problem = stores_.get<StartFolderProblem>()) start_problem_ = problem->message;
    else if (!recent.empty()) selected_repository_ = recent.front();
    first_status_pending_ = selected_repository_.has_value();
    for (const auto& path : recent)
        recent_repositories_.push_back(RecentRepoItem::from_path(path, selected_repository_));
    // Runs before any view syncs: the history tree follows every new commit list.
    connect(this, &fw::Model::changed, this, &GitPage::sync_history_tree);
    // A notice about a state goes once the state ended, and every notice with its repository.
    connect(this, &fw::Model::changed, this, &GitPage::withdraw_ended_notices);
    // The terminal's shell starts the first time the terminal is shown (before it is drawn),
    // in the selected repository: a start does not pay for a shell and the user's shell start-up
    // files that it may never show. From then on the terminal follows the repository on every
    // change of the page, shown or hidden; the same folder again changes nothing.
    terminal_ = new terminal::TerminalView(std::nullopt, platform_, this);
    connect(this, &GitPage::changed, terminal_, [this] {
        terminal_shown_ = terminal_shown_ || terminal_visible_;
        if (terminal_shown_) terminal_->set_working_directory(selected_repository_);
    });
    reload_status();
    if (first_status_pending_)
        branches_after_first_status_ = true;
    else
        load_branches();
    schedule_watch();
    restore_session();
    stores_.set(AuthCallbackTarget{this});
}

GitPage::~GitPage() = default;

void GitPage::refresh() {
    reload_status();
    load_branches();
}

// --- Repository and branch -----------------------------------------------------------------

void GitPage::rebuild_recent_repositories() {
    auto recent = config::load_recent_repositories();
    if (selected_repository_ &&
        std::none_of(recent.begin(), recent.end(),
                     [this](const std::string& p) { return paths_equal(p, *selected_repository_); }))
        recent.insert(recent.begin(), *selected_repository_);
    recent_repositories_.clear();
    for (const auto& path : recent)
        recent_repositories_.push_back(RecentRepoItem::from_path(path, selected_repository_));
}

void GitPage::select_repository(const std::string& path) { select_folder(path, true); }

void GitPage::select_folder(const std::string& path, bool remember) {
    if (selected_repository_ && paths_equal(*selected_repository_, path)) return;
    when_unsaved_edits_settled([page = QPointer<GitPage>(this), path, remember] {
        if (page) page->set_repository_now(path, remember);
    });
}

void GitPage::set_repository_now(const std::string& path, bool remember) {
    if (selected_repository_ && paths_equal(*selected_repository_, path)) return;
    const std::optional<std::string> previous = selected_repository_;
    // The message box belongs to its repository: a draft typed for one is never committed in
    // another. It is put away with what it was filled for before that goes.
    put_away_commit_draft(previous);
    selected_repository_ = path;
    first_status_pending_ = true;

    drop_repository_snapshot();
    take_out_commit_draft(path);
    history_loading_ = history_mode_;
    load_error_.reset();
    unavailable_.reset();
    start_problem_.reset();
    monitor_.reset();
    monitor_repo_.reset();
    // The pull request of the branch left; a lookup still running for it is ignored.
    ++pull_request_lookup_generation_;
    pull_request_lookup_slot_.cancel();
    pull_request_lookup_key_.reset();
    branch_pull_request_.reset();
    checking_pull_request_ = false;
    // The changed-file list empties in either mode: hidden behind the history, it would come
    // back with the rows of the repository left.
    sync_file_view();

    if (remember) record_recent_repository(stores_, path);
    reload_status();
    load_branches();
    rebuild_recent_repositories();
    push_git_context();

    crash::JsonMap props;
    if (previous) {
        const auto from = crash::crash_context::repo_identity(*previous);
        props["from_repo_name"] = from.name;
        props["from_repo_hash"] = from.hash;
    }
    const auto to = crash::crash_context::repo_identity(path);
    props["to_repo_name"] = to.name;
    props["to_repo_hash"] = to.hash;
    record_breadcrumb("Selected repository changed", std::move(props));
    notify();
}

std::vector<GitPage::CommitDraft>::iterator GitPage::commit_draft_of(const std::string& repo) {
    return std::find_if(commit_drafts_.begin(), commit_drafts_.end(),
                        [&](const CommitDraft& d) { return paths_equal(d.repo, repo); });
}

void GitPage::put_away_commit_draft(const std::optional<std::string>& left) {
    if (!left) return;
    if (auto old = commit_draft_of(*left); old != commit_drafts_.end()) commit_drafts_.erase(old);
    if (!commit_message_.empty())
        commit_drafts_.push_back({*left, commit_message_, rebase_step_commit_,
                                  cherry_pick_message_commit_, filled_message_});
}

void GitPage::take_out_commit_draft(const std::string& selected) {
    commit_message_.clear();
    rebase_step_commit_.clear();
    cherry_pick_message_commit_.clear();
    merge_message_heads_.clear();
    filled_message_.reset();
    auto kept = commit_draft_of(selected);
    if (kept == commit_drafts_.end()) return;
    commit_message_ = std::move(kept->message);
    rebase_step_commit_ = std::move(kept->rebase_step_commit);
    cherry_pick_message_commit_ = std::move(kept->cherry_pick_commit);
    filled_message_ = std::move(kept->filled);
    // Judged again by the reads of the repository from now on.
    if (filled_message_) filled_message_->after_load = loads_started_;
    commit_drafts_.erase(kept);
}

void GitPage::on_repository_selected(const std::string& path) {
    select_repository(path);
    Q_EMIT focus_page_requested();
}

void GitPage::open_repository() {
    // One folder prompt at a time: asking again brings the open one to the front.
    if (open_repository_slot_.is_pending()) return platform_.raise_folder_prompt();
    // It starts beside the repository shown, where the next one most likely is.
    const std::string start =
        selected_repository_ ? std::filesystem::path(*selected_repository_).parent_path().string()
                             : std::string();
    auto task = platform_.prompt_for_folder(nullptr, "Select a repository", start).then(
        this, [this](std::optional<std::string> folder) {
            if (!folder) return;
            open_folder_slot_.replace(
                fw::spawn_blocking([folder = *folder] { return git::discover_work_tree(folder); })
                    .then(this, [this, folder = *folder](Result<std::string> work_tree) {
                        if (!work_tree) return select_folder(folder, false);
                        record_recent_repository(stores_, *work_tree);
                        select_repository(*work_tree);
                    }));
        });
    open_repository_slot_.replace(std::move(task));
}

// --- View modes and context ----------------------------------------------------------------

std::string GitPage::diff_view_value() const {
    if (selected_file_ && markdown_preview_ &&
        (file_kind::is_markdown_path(*selected_file_) ||
         file_kind::is_svg_path(*selected_file_)))
        return "markdown_preview";
    return split_diff_view_ ? "split" : "inline";
}

void GitPage::set_sidebar_mode(bool history) {
    history_mode_ = history;
    push_git_context();
    record_breadcrumb("Changed git sidebar mode", {{"sidebar_mode", history ? "history" : "changes"}});
    if (history) {
        if (!selected_repository_) {
            clear_history();
            notify();
            return;
        }
        const std::string repo = *selected_repository_;
        if (history_commits_.empty()) history_loading_ = true;
        struct HistoryLoad {
            Result<std::vector<git::HistoryCommit>> commits;
            std::optional<git::HistoryRefLabels> labels;
        };
        auto task =
            fw::spawn_blocking([repo] {
                HistoryLoad load{git::list_history(repo, HISTORY_LIMIT), std::nullopt};
                if (auto labels = git::history_ref_labels(repo)) load.labels = std::move(*labels);
                return load;
            }).then(this, [this, repo](HistoryLoad load) {
                if (!selected_repository_ || !paths_equal(*selected_repository_, repo)) return;
                if (load.commits) {
                    history_commits_ = std::move(*load.commits);
                    if (load.labels) history_ref_labels_ = std::move(load.labels);
                    history_error_.reset();
                } else {
                    history_error_ = failure_text(load.commits.error());
                }
                history_loading_ = false;
                notify();
            });
        history_slot_.replace(std::move(task), [this] { history_loading_ = false; });
        notify();
        reveal_history_commit();
        fw::executor().post(this, [this] {
            if (history_mode_) reveal_history_commit();
        });
        return;
    }
    leave_history_file();
    sync_file_view();
    notify();
    fw::executor().post(this, [this] {
        if (history_mode_) return;
        if (!file_list_.selected_index && !status_entries_.empty() &&
            !file_list_.sections().empty())
            file_list_.selected_index = RowPosition{0, 0};
        notify();
        Q_EMIT focus_file_list_requested();
    });
}

void GitPage::toggle_diff_view() {
    if (selected_file_ && is_single_sided_file(*selected_file_)) return;
    markdown_preview_ = false;
    split_diff_view_ = !split_diff_view_;
    config::update_app_settings(
        stores_, [on = split_diff_view_](config::AppSettings& s) { s.split_diff_view = on; });
    apply_editor_diff_options();
    push_git_context();
    record_breadcrumb("Toggled git diff view", {{"diff_view", diff_view_value()}});
    notify();
}

void GitPage::toggle_terminal_sidebar() {
    // Without a repository too: the sidebar is there once one is chosen.
    terminal_visible_ = !terminal_visible_;
    notify();
}

// --- Selection, messages and notifications -------------------------------------------------

void GitPage::select_file_row(std::optional<RowPosition> position) {
    if (file_list_.selected_index == position) return;
    file_list_.selected_index = position;
    notify();
}

void GitPage::set_status_message(std::string text, bool reload_follows) {
    status_message_ = std::move(text);
    status_message_load_ = loads_started_ + (reload_follows ? 1 : 0);
}

void GitPage::fill_commit_message(FilledFor op, std::string text) {
    // What the user typed is never replaced: only an empty box, or one that still holds the
    // message the page put there, takes the operation's message.
    const bool filled_by_page = filled_message_ && commit_message_ == filled_message_->text;
    if (!filled_by_page && !utf8::trim_whitespace(commit_message_).empty()) return;
    commit_message_ = text;
    filled_message_ = FilledMessage{op, std::move(text), loads_started_};
}

void GitPage::take_back_filled_message() {
    if (filled_message_ && commit_message_ == filled_message_->text) commit_message_.clear();
    filled_message_.reset();
}

void GitPage::set_commit_message(std::string text) {
    if (commit_message_ == text) return;
    commit_message_ = std::move(text);
    notify();
}

void GitPage::show_file_search() {
    // Without changes the search opens all the same, to say there is nothing to search.
    if (!selected_repository_ || first_status_pending_ || unavailable_) return;
    std::vector<std::string> paths;
    paths.reserve(status_entries_.size());
    for (const auto& entry : status_entries_) paths.push_back(entry.path);
    Q_EMIT file_search_requested(paths);
}

void GitPage::show_notification(const std::string& title, const std::string& message, const char* id) {
    const QString identity = QString::fromLatin1(id);
    track_notice(identity, {});
    Q_EMIT notification_requested(identity, QString::fromStdString(title), QString::fromStdString(message));
}

void GitPage::show_notice(NoticeKind kind, const std::string& title, const std::string& message,
                          NoticeState state) {
    const QString id = QStringLiteral("git-page-notice-%1").arg(++notices_shown_);
    // A warning that follows a state stays while that holds; one about something done (a
    // rebase that left commits out) stays long enough to be read, then goes by itself rather
    // than covering the page for good.
    const bool lasts = kind == NoticeKind::Warning && !state.holds;
    track_notice(id, std::move(state));
    Q_EMIT notice_requested(id, kind, QString::fromStdString(title), QString::fromStdString(message));
    if (!lasts) return;
    fw::executor().post_delayed(WARNING_NOTICE_LIFETIME, this, [this, id] {
        const auto shown = std::find_if(shown_notices_.begin(), shown_notices_.end(),
                                        [&](const ShownNotice& n) { return n.id == id; });
        if (shown == shown_notices_.end()) return; // gone with its repository already
        shown_notices_.erase(shown);
        Q_EMIT notice_withdrawn(id);
    });
}

void GitPage::track_notice(const QString& id, NoticeState state) {
    // A failure takes the place of the one of its kind still on screen.
    std::erase_if(shown_notices_, [&](const ShownNotice& n) { return n.id == id; });
    if (!selected_repository_) return;
    shown_notices_.push_back({id, *selected_repository_, std::move(state), loads_started_});
    // The view shows it after this turn; a state that ended meanwhile takes it away then.
    notify();
}

void GitPage::withdraw_ended_notices() {
    std::vector<QString> ended;
    std::erase_if(shown_notices_, [&](const ShownNotice& n) {
        bool gone = !selected_repository_ || !paths_equal(n.repo, *selected_repository_);
        // A state read from the repository is judged once a read started after the notice is in.
        const bool judged = !n.state.read || last_applied_load_ > n.shown_after_load;
        if (!gone && n.state.holds && judged) gone = !n.state.holds(*this);
        if (gone) ended.push_back(n.id);
        return gone;
    });
    for (const auto& id : ended) Q_EMIT notice_withdrawn(id);
}

} // namespace nubex::workspace::git_page
