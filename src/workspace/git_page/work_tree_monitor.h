#pragma once

#include <memory>
#include <string>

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

private:
    WorkTreeMonitor() = default;
    int fd_ = -1;
};

} // namespace nubex::workspace::git_page
