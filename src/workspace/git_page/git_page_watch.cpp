// The Git page's watch loop: every cycle takes the work-tree monitor's change events and reads
// the repository again when something changed, or when the clock says to look anyway.

#include "workspace/git_page/git_page.h"

#include "framework/task.h"

#include "workspace/git_page/work_tree_monitor.h"

namespace nubex::workspace::git_page {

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
    auto task = fw::spawn_blocking([repo, history, new_monitor, check_first, current] {
                    Cycle cycle;
                    if (check_first && !current->stat_data_changed()) return cycle;
                    // The monitor starts, and the stat data are taken, before the read, so nothing
                    // that happens after the read goes unnoticed.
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
        if (is_current_load(selected_repository_, repo, status_load_generation_, generation)) {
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

} // namespace nubex::workspace::git_page
