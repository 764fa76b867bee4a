#include "workspace/git_page/work_tree_monitor.h"

#include "git/watch_folders.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace nubex::workspace::git_page {

std::shared_ptr<WorkTreeMonitor> WorkTreeMonitor::start(const std::string& repo_path) {
    std::shared_ptr<WorkTreeMonitor> monitor(new WorkTreeMonitor());
#ifdef __linux__
    auto folders = git::list_watch_folders(repo_path);
    if (!folders) return monitor;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return monitor;
    constexpr std::uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR | IN_DONT_FOLLOW;
    for (const auto& folder : *folders) {
        // A folder that vanished meanwhile is simply not watched; the watch limit is not.
        if (::inotify_add_watch(fd, folder.c_str(), mask) < 0 && errno == ENOSPC) {
            ::close(fd);
            return monitor;
        }
    }
    monitor->fd_ = fd;
#else
    (void)repo_path;
#endif
    return monitor;
}

WorkTreeMonitor::~WorkTreeMonitor() {
#ifdef __linux__
    if (fd_ >= 0) ::close(fd_);
#endif
}

WorkTreeMonitor::Changes WorkTreeMonitor::take_changes() {
    if (fd_ < 0) return {true, false};
    Changes changes;
#ifdef __linux__
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) changes = {true, true};
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            changes.changed = true;
            if (event->mask & IN_Q_OVERFLOW) changes.rescan = true;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                changes.rescan = true;
        }
    }
#endif
    return changes;
}

} // namespace nubex::workspace::git_page
