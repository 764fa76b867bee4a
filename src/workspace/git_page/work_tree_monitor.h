#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nubex::workspace::git_page {

// Tells the watch loop whether anything in a repository may have changed since it last asked,
// so an idle page does not read the status every cycle. On Linux it listens to inotify events
// of the folders `git::list_watch_folders` names; where that is not possible it always answers
// "changed".
class WorkTreeMonitor {
public:
    struct Changes {
        bool changed = false;
        // Folders appeared (or events were lost): the monitor should be started again.
        bool rescan = false;
    };

    // Sets the watches up; blocking (it walks the work tree), so it runs on the pool. Never
    // null: without watches the monitor reports a change every time.
    static std::shared_ptr<WorkTreeMonitor> start(const std::string& repo_path);

    ~WorkTreeMonitor();
    WorkTreeMonitor(const WorkTreeMonitor&) = delete;
    WorkTreeMonitor& operator=(const WorkTreeMonitor&) = delete;

    bool is_watching() const { return fd_ >= 0; }
    // Drains the events gathered since the last call; never blocks. One thread at a time.
    Changes take_changes();

    // A safety net for changes no event told of: the stat data of the watched folders (a file
    // made, removed or renamed changes its folder's) and, on network and user-space file
    // systems, where writes from elsewhere send no event, of the tracked files too. Blocking, so
    // both run on the pool. `remember_stat_data` takes it just before a read of the repository;
    // `stat_data_changed` compares it with the remembered one (true when none was remembered).
    void remember_stat_data(const std::string& repo_path);
    bool stat_data_changed() const;

private:
    WorkTreeMonitor() = default;
    static std::uint64_t stat_digest(const std::vector<std::string>& paths);
    int fd_ = -1;
    std::vector<std::string> folders_;
    mutable std::mutex stat_mutex_;
    std::vector<std::string> stat_paths_;
    std::optional<std::uint64_t> stat_digest_;
};

} // namespace nubex::workspace::git_page
