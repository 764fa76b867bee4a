#include "workspace/git_page/git_page.h"

#include "core/utf8.h"
#include "crash/sentry_context.h"
#include "framework/executor.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "terminal/terminal_view.h"
#include "workspace/config/config.h"
#include "workspace/config/file_kind.h"
#include "workspace/git_page/git_page_handle.h"
#include "workspace/git_page/work_tree_monitor.h"
#include "workspace/services/stores.h"

namespace nubex::workspace::git_page {

namespace {

bool any_staged(const std::vector<git::StatusEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const git::StatusEntry& e) {
        return e.stage != git::StageState::Unstaged;
    });
}

} // namespace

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
    terminal_ = new terminal::TerminalView(selected_repository_, platform_, this);
    // The terminal follows the repository on every change of the page; the same folder again
    // changes nothing.
    connect(this, &GitPage::changed, terminal_,
            [this] { terminal_->set_working_directory(selected_repository_); });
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

// --- Loading -------------------------------------------------------------------------------

void GitPage::clear_status_flags() {
    head_status_.reset();
    can_amend_ = can_undo_last_commit_ = can_push_ = can_force_push_ = false;
    has_unpushed_commits_ = force_push_pending_ = false;
    has_staged_changes_ = merge_in_progress_ = rebase_in_progress_ = false;
    rebase_step_commit_.clear();
    rebase_branch_.reset();
    cherry_pick_.reset();
    status_message_.reset();
}

void GitPage::apply_unavailable(const Error& error) {
    const bool was_unavailable = unavailable_.has_value();
    unavailable_ = error.message();
    load_error_ = error.message();
    // Nothing is watched: every cycle looks again until the folder is a work tree again.
    monitor_.reset();
    monitor_repo_.reset();
    if (was_unavailable) return;
    cancel_operations();
    close_file_view();
    status_entries_.clear();
    open_first_file_pending_ = false;
    clear_status_flags();
    remote_operation_running_ = publishing_pull_request_ = false;
    branches_.clear();
    branch_slot_.cancel();
    branches_loading_ = false;
    clear_history();
    if (!history_mode_) sync_file_view();
    ActiveLocalRepoStore::set(stores_, std::nullopt);
    if (pull_request_lookup_key_) refresh_branch_pull_request();
    push_git_context();
}

void GitPage::clear_history() {
    history_commits_.clear();
    history_ref_labels_.reset();
    history_loading_ = false;
    history_slot_.cancel();
}

void GitPage::close_file_view() {
    ++file_load_generation_;
    file_load_slot_.cancel();
    history_file_slot_.cancel();
    selected_file_.reset();
    selected_file_unchanged_ = false;
    history_file_.reset();
    replace_editor(nullptr);
    binary_preview_ = {};
    markdown_preview_ = false;
}

void GitPage::reload_status() {
    if (!selected_repository_) {
        ++file_load_generation_;
        status_entries_.clear();
        open_first_file_pending_ = false;
        if (!history_mode_) sync_file_view();
        clear_status_flags();
        remote_operation_running_ = publishing_pull_request_ = false;
        clear_history();
        load_error_.reset();
        push_git_context();
        ActiveLocalRepoStore::set(stores_, std::nullopt);
        if (pull_request_lookup_key_) refresh_branch_pull_request();
        status_slot_.cancel();
        refreshing_ = false;
        first_status_pending_ = false;
        notify();
        return;
    }
    const std::string repo = *selected_repository_;
    // The replaced load's hook clears the flag; this load sets it again.
    status_slot_.cancel();
    refreshing_ = true;
    if (history_mode_ && history_commits_.empty()) history_loading_ = true;
    const std::uint64_t generation = ++status_load_generation_;
    const std::uint64_t load_number = ++loads_started_;
    latest_reload_generation_ = generation;
    HistoryRequest history;
    history.wanted = history_mode_;
    notify();
    // The first read hands its changes over as soon as it has them: the list is drawn then,
    // and the branch's counts and the rest follow with the whole read.
    EntriesRead entries_read;
    if (first_status_pending_) {
        entries_read = [page = QPointer<GitPage>(this), repo,
                        generation](const std::vector<git::StatusEntry>& entries) {
            fw::executor().post(nullptr, [page, repo, generation, entries] {
                if (page) page->apply_first_entries(repo, generation, entries);
            });
        };
    }
    auto task =
        fw::spawn_blocking([repo, history, entries_read] {
            return read_repository_state(repo, history, entries_read);
        })
            .then(this, [this, repo, generation, load_number,
                         wanted = history.wanted](LoadResult result) {
                if (generation == latest_reload_generation_) refreshing_ = false;
                if (!is_current_load(selected_repository_, repo, status_load_generation_,
                                     generation)) {
                    notify();
                    return;
                }
                first_status_pending_ = false;
                if (!result) {
                    if (result.error().has_kind(REPOSITORY_UNAVAILABLE_KIND)) {
                        apply_unavailable(result.error());
                    } else {
                        // The last snapshot stays on screen; the error says why it is old.
                        load_error_ = failure_text(result.error());
                        if (branches_after_first_status_) load_branches();
                    }
                    if (wanted) history_loading_ = false;
                    notify();
                    return;
                }
                load_error_.reset();
                if (unavailable_) {
                    unavailable_.reset();
                    load_branches();
                }
                apply_history(*result);
                const bool branch_changed =
                    apply_loaded_state(std::move(*result), true, load_number);
                if (branch_changed || branches_after_first_status_) load_branches();
                if (!history_mode_) sync_file_view();
                notify();
            });
    status_slot_.replace(std::move(task), [this] { refreshing_ = false; });
}

void GitPage::apply_first_entries(const std::string& repo, std::uint64_t generation,
                                  std::vector<git::StatusEntry> entries) {
    if (!first_status_pending_ ||
        !is_current_load(selected_repository_, repo, status_load_generation_, generation))
        return;
    first_status_pending_ = false;
    status_entries_ = std::move(entries);
    has_staged_changes_ = any_staged(status_entries_);
    if (!history_mode_) sync_file_view();
    notify();
}

void GitPage::apply_history(LoadedRepoState& state) {
    if (!state.history_reloaded) {
        if (!history_mode_ || !state.labels) return;
        // A watch cycle that found the labels unchanged keeps the history it shows.
        history_ref_labels_ = std::move(state.labels);
        return;
    }
    if (state.history) {
        history_commits_ = std::move(*state.history);
        if (state.labels) history_ref_labels_ = std::move(state.labels);
    }
    history_loading_ = false;
}

bool GitPage::apply_loaded_state(LoadedRepoState state, bool refresh_editor,
                                 std::uint64_t load_number) {
    status_entries_ = std::move(state.entries);
    const bool branch_changed =
        head_status_.has_value() != state.head.has_value() ||
        (head_status_ && state.head && head_status_->branch != state.head->branch);
    // A rebase runs on a detached HEAD: coming back from it to the branch is no switch to
    // another branch, and the history it rewrote still waits for a force push.
    const bool left_detached_head = head_status_ && head_status_->branch == "HEAD";
    head_status_ = std::move(state.head);
    if (branch_changed && !left_detached_head) force_push_pending_ = false;
    if (force_push_pending_ && head_status_ && head_status_->ahead == 0) force_push_pending_ = false;

    const bool was_rebasing = rebase_in_progress_;
    merge_in_progress_ = state.merge_in_progress;
    rebase_in_progress_ = state.rebase_in_progress;
    rebase_branch_ = rebase_in_progress_ ? std::move(state.rebase_branch) : std::nullopt;
    // A cherry-pick that stopped on conflicts is concluded by a commit with the picked commit's
    // message, as git's own commit would write it. The message is taken when the cherry-pick
    // reaches the commit, not at every read: what the user types meanwhile stays.
    if (state.cherry_pick && (!cherry_pick_ || cherry_pick_->commit_id != state.cherry_pick->commit_id)) {
        const std::string summary(utf8::trim_whitespace(state.cherry_pick->summary.value_or("")));
        if (!summary.empty()) commit_message_ = summary;
    }
    cherry_pick_ = std::move(state.cherry_pick);
    // The message takes the summary of the commit a rebase applies when the rebase moves on to
    // it, not at every read: what the user types meanwhile (a reworded message) stays.
    if (rebase_in_progress_ && state.rebase_step && state.rebase_step->commit_id != rebase_step_commit_) {
        rebase_step_commit_ = state.rebase_step->commit_id;
        const std::string summary(utf8::trim_whitespace(state.rebase_step->summary.value_or("")));
        if (!summary.empty()) commit_message_ = summary;
    } else if (!rebase_in_progress_) {
        rebase_step_commit_.clear();
        // The failure alert belongs to the state it was reported in: a read that finds no rebase
        // clears it, except the reload of the operation that failed, which would take it away
        // before anyone saw it.
        if (load_number > status_message_load_) status_message_.reset();
        if (was_rebasing && !utf8::trim_whitespace(commit_message_).empty()) commit_message_.clear();
    }

    has_staged_changes_ = any_staged(status_entries_);
    can_amend_ = state.head_commit == HeadCommit::Present;
    can_undo_last_commit_ = state.head_commit != HeadCommit::Unreadable && state.head_has_parent;
    has_unpushed_commits_ = state.has_unpushed;

    can_push_ = can_force_push_ = false;
    if (head_status_) {
        if (head_status_->has_upstream) {
            if (head_status_->ahead == 0) {
            } else if (force_push_pending_) {
                can_force_push_ = true;
            } else if (head_status_->behind == 0) {
                can_push_ = true;
            } else {
                can_force_push_ = true;
            }
        } else if (state.head_commit == HeadCommit::Present) {
            can_push_ = head_status_->branch != "HEAD";
        }
    }

    publish_active_repository(&state);
    if (github_repository_if_signed_in() != pull_request_lookup_key_) refresh_branch_pull_request();

    // A history file stays open whatever the working tree holds.
    if (selected_file_ && !history_file_) {
        const bool listed = std::any_of(
            status_entries_.begin(), status_entries_.end(),
            [this](const git::StatusEntry& e) { return paths_equal(e.path, *selected_file_); });
        if (listed) {
            selected_file_unchanged_ = false;
            if (refresh_editor) apply_editor_diff_options();
        } else if (editor_ && editor_->is_dirty()) {
            // Unsaved edits are never dropped: the file stays open, marked as no longer changed.
            selected_file_unchanged_ = true;
        } else {
            close_file_view();
            Q_EMIT focus_page_requested();
        }
    }

    if (open_first_file_pending_) {
        open_first_file_pending_ = false;
        if (!status_entries_.empty()) open_file(status_entries_.front().path);
    }
    push_git_context();
    return branch_changed;
}

void GitPage::apply_editor_diff_options() {
    if (!editor_) return;
    editor_->set_diff_layout(selected_file_ ? effective_split_view(*selected_file_)
                                            : split_diff_view_);
    editor_->set_ignore_whitespace(hide_whitespace_);
}

bool GitPage::is_single_sided_file(const std::string& path) const {
    // A file shown as binary has no text sides at all.
    if (selected_file_ && paths_equal(*selected_file_, path) && binary_preview_.binary) return true;
    // A history file is as the commit changed it, whatever the working tree holds now.
    if (history_file_ && paths_equal(history_file_->path, path)) {
        if (const auto* files = history_tree_.files(history_file_->commit_id)) {
            for (const auto& file : *files) {
                if (!paths_equal(file.path, path)) continue;
                return file.kind == git::CommitFileChangeKind::Added ||
                       file.kind == git::CommitFileChangeKind::Deleted;
            }
        }
    }
    for (const auto& entry : status_entries_) {
        if (!paths_equal(entry.path, path)) continue;
        return entry.kind == git::ChangeKind::Added || entry.kind == git::ChangeKind::Deleted ||
               entry.kind == git::ChangeKind::Untracked;
    }
    return false;
}

bool GitPage::effective_split_view(const std::string& path) const {
    if (markdown_preview_ && (file_kind::is_markdown_path(path) ||
                              file_kind::is_svg_path(path)))
        return false;
    if (is_single_sided_file(path)) return false;
    return split_diff_view_;
}

void GitPage::publish_active_repository(const LoadedRepoState* state) {
    if (!selected_repository_ || !state) {
        ActiveLocalRepoStore::set(stores_, std::nullopt);
        return;
    }
    ActiveLocalRepo repo;
    repo.repo_path = *selected_repository_;
    if (state->github) {
        repo.github_owner = state->github->owner;
        repo.github_repo = state->github->name;
    }
    if (head_status_) repo.branch = head_status_->branch;
    repo.head_sha = state->head_sha;
    repo.has_changes = !status_entries_.empty();
    if (ActiveLocalRepoStore::get(stores_) != repo) ActiveLocalRepoStore::set(stores_, repo);
}

void GitPage::load_branches() {
    branches_after_first_status_ = false;
    if (!selected_repository_) {
        branches_loading_ = false;
        branches_.clear();
        branch_slot_.cancel();
        notify();
        return;
    }
    const std::string repo = *selected_repository_;
    branch_slot_.cancel();
    branches_loading_ = true;
    const std::uint64_t generation = ++branch_load_generation_;
    auto task = fw::spawn_blocking([repo] { return read_branch_list(repo); })
                    .then(this, [this, repo, generation](BranchResult result) {
                        if (generation == branch_load_generation_) branches_loading_ = false;
                        if (!is_current_load(selected_repository_, repo, branch_load_generation_,
                                             generation)) {
                            notify();
                            return;
                        }
                        if (result) {
                            std::optional<std::string> current;
                            if (result->head) {
                                current = result->head->branch == "HEAD"
                                              ? std::string(DETACHED_HEAD_NAME)
                                              : result->head->branch;
                            }
                            branches_ = build_branch_items(result->branches, current,
                                                           result->detached_label);
                        }
                        notify();
                    });
    branch_slot_.replace(std::move(task), [this] { branches_loading_ = false; });
}

void GitPage::sync_file_view() {
    unified_file_view_ = stores_.get_or_default<config::AppSettings>().git_unified_file_view;
    file_list_.set_entries(status_entries_, !unified_file_view_);
    file_list_.active_path = selected_file_;
    file_list_.selected_index =
        selected_file_ ? file_list_.position_of(*selected_file_) : std::nullopt;
    notify();
}

// --- Watch loop ----------------------------------------------------------------------------

void GitPage::schedule_watch() {
    watch_slot_.replace(fw::timer(WATCH_INTERVAL).then(this, [this] { run_watch_cycle(); }));
}

void GitPage::run_watch_cycle() {
    if (!selected_repository_) return schedule_watch();
    const std::string repo = *selected_repository_;
    const bool monitor_fits = monitor_ && monitor_repo_ && paths_equal(*monitor_repo_, repo);
    WorkTreeMonitor::Changes changes;
    if (monitor_fits) changes = monitor_->take_changes();
    const bool forced_by_time = ++watch_quiet_ticks_ >= WATCH_FORCED_EVERY;
    // A folder that is not a work tree sends no events: it is looked at every cycle until it
    // is one again (a failed open costs next to nothing).
    if (monitor_fits && !changes.changed && !changes.rescan && !forced_by_time && !unavailable_)
        return schedule_watch();
    watch_quiet_ticks_ = 0;
    // A cycle that only the clock started reads the repository only when stat data show a
    // change the events missed.
    const bool check_first = monitor_fits && !changes.changed && !changes.rescan;

    HistoryRequest history;
    history.wanted = history_mode_;
    history.from_watch = true;
    history.forced = history_commits_.empty();
    history.previous_labels = history_ref_labels_;
    const std::uint64_t generation = status_load_generation_;
    const std::uint64_t load_number = ++loads_started_;
    const bool new_monitor = !monitor_fits || changes.rescan;
    struct Cycle {
        std::shared_ptr<WorkTreeMonitor> monitor;
        std::optional<LoadResult> state; // none: nothing changed, nothing read
    };
    std::shared_ptr<WorkTreeMonitor> current = monitor_fits ? monitor_ : nullptr;
    auto task =
        fw::spawn_blocking([repo, history, new_monitor, check_first, current] {
            Cycle cycle;
            if (check_first && !current->stat_data_changed()) return cycle;
            // The monitor starts, and the stat data are taken, before the read, so nothing that
            // happens after the read goes unnoticed.
            cycle.monitor = new_monitor ? WorkTreeMonitor::start(repo) : current;
            if (cycle.monitor) cycle.monitor->remember_stat_data(repo);
            cycle.state = read_repository_state(repo, history);
            return cycle;
        }).then(this, [this, repo, generation, load_number, new_monitor](Cycle cycle) {
            if (!cycle.state) return schedule_watch();
            ++watch_reads_;
            if (new_monitor && selected_repository_ && paths_equal(*selected_repository_, repo)) {
                monitor_ = std::move(cycle.monitor);
                monitor_repo_ = repo;
            }
            if (is_current_load(selected_repository_, repo, status_load_generation_,
                                generation)) {
                first_status_pending_ = false;
                if (!*cycle.state) {
                    if (cycle.state->error().has_kind(REPOSITORY_UNAVAILABLE_KIND))
                        apply_unavailable(cycle.state->error());
                    else
                        load_error_ = failure_text(cycle.state->error());
                    if (!unavailable_ && branches_after_first_status_) load_branches();
                } else {
                    load_error_.reset();
                    if (unavailable_) {
                        unavailable_.reset();
                        load_branches();
                    }
                    apply_history(**cycle.state);
                    const bool branch_changed =
                        apply_loaded_state(std::move(**cycle.state), false, load_number);
                    if (branch_changed || branches_after_first_status_) load_branches();
                    if (!history_mode_) sync_file_view();
                }
                notify();
            }
            schedule_watch();
        });
    watch_slot_.replace(std::move(task));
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

void GitPage::select_repository(const std::string& path) {
    if (selected_repository_ && paths_equal(*selected_repository_, path)) return;
    when_unsaved_edits_settled([page = QPointer<GitPage>(this), path] {
        if (page) page->set_repository_now(path);
    });
}

void GitPage::set_repository_now(const std::string& path) {
    if (selected_repository_ && paths_equal(*selected_repository_, path)) return;
    const std::optional<std::string> previous = selected_repository_;
    selected_repository_ = path;
    first_status_pending_ = true;

    cancel_operations();
    close_file_view();
    merge_in_progress_ = rebase_in_progress_ = force_push_pending_ = false;
    rebase_step_commit_.clear();
    status_message_.reset();
    remote_operation_running_ = publishing_pull_request_ = false;
    history_commits_.clear();
    history_ref_labels_.reset();
    history_loading_ = history_mode_;
    load_error_.reset();
    unavailable_.reset();
    start_problem_.reset();
    rebase_branch_.reset();
    cherry_pick_.reset();
    monitor_.reset();
    monitor_repo_.reset();
    ActiveLocalRepoStore::set(stores_, std::nullopt);

    config::record_recent_repository(path);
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

void GitPage::on_repository_selected(const std::string& path) {
    select_repository(path);
    Q_EMIT focus_page_requested();
}

void GitPage::open_repository() {
    auto task = platform_.prompt_for_folder(nullptr).then(
        this, [this](std::optional<std::string> folder) {
            if (!folder) return;
            config::record_recent_repository(*folder);
            select_repository(*folder);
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
    auto settings = stores_.get_or_default<config::AppSettings>();
    settings.split_diff_view = split_diff_view_;
    stores_.set(settings);
    config::save_settings(settings);
    apply_editor_diff_options();
    push_git_context();
    record_breadcrumb("Toggled git diff view", {{"diff_view", diff_view_value()}});
    notify();
}

void GitPage::toggle_terminal_sidebar() {
    if (!selected_repository_) return;
    terminal_visible_ = !terminal_visible_;
    notify();
}

// --- Files ---------------------------------------------------------------------------------

void GitPage::select_file_row(std::optional<RowPosition> position) {
    if (file_list_.selected_index == position) return;
    file_list_.selected_index = position;
    notify();
}

void GitPage::set_status_message(std::string text, bool reload_follows) {
    status_message_ = std::move(text);
    status_message_load_ = loads_started_ + (reload_follows ? 1 : 0);
}

void GitPage::set_commit_message(std::string text) {
    if (commit_message_ == text) return;
    commit_message_ = std::move(text);
    notify();
}

void GitPage::show_file_search() {
    if (!selected_repository_ || status_entries_.empty()) return;
    std::vector<std::string> paths;
    paths.reserve(status_entries_.size());
    for (const auto& entry : status_entries_) paths.push_back(entry.path);
    Q_EMIT file_search_requested(paths);
}

void GitPage::show_notification(const std::string& title, const std::string& message) {
    Q_EMIT notification_requested(QString::fromLatin1(OPERATION_NOTIFICATION_ID),
                                  QString::fromStdString(title), QString::fromStdString(message));
}

void GitPage::show_notice(NoticeKind kind, const std::string& title, const std::string& message) {
    Q_EMIT notice_requested(kind, QString::fromStdString(title), QString::fromStdString(message));
}

} // namespace nubex::workspace::git_page
