#include "workspace/git_page/work_tree_monitor.h"

#include "git/watch_folders.h"

#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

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
    monitor->folders_ = *folders;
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

std::uint64_t WorkTreeMonitor::stat_digest(const std::vector<std::string>& paths) {
    std::uint64_t digest = 0xcbf29ce484222325ull;
    auto mix = [&digest](std::uint64_t value) {
        digest ^= value + 0x9e3779b97f4a7c15ull + (digest << 6) + (digest >> 2);
    };
    for (const auto& path : paths) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            mix(0xdead);
            continue;
        }
        mix(static_cast<std::uint64_t>(st.st_mtim.tv_sec));
        mix(static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
        mix(static_cast<std::uint64_t>(st.st_ctim.tv_sec));
        mix(static_cast<std::uint64_t>(st.st_ctim.tv_nsec));
        mix(static_cast<std::uint64_t>(st.st_ino));
        mix(static_cast<std::uint64_t>(st.st_size));
        mix(static_cast<std::uint64_t>(st.st_mode));
    }
    return digest;
}

namespace {

// Whether writes by other machines reach the folder without change events: network and
// user-space file systems. Elsewhere a file written in place sends its own event.
bool events_may_miss_writes(const std::string& path) {
#ifdef __linux__
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
        return true;
    default:
        return false;
    }
#else
    (void)path;
    return true;
#endif
}

} // namespace

void WorkTreeMonitor::remember_stat_data(const std::string& repo_path) {
    // The folders change with every file made, removed or renamed in them; a file written in
    // place changes only itself, so the tracked files are compared too where no event may tell.
    std::vector<std::string> paths = folders_;
    if (!paths.empty() && events_may_miss_writes(repo_path)) {
        if (auto files = git::list_tracked_files(repo_path)) {
            paths.insert(paths.end(), std::make_move_iterator(files->begin()), std::make_move_iterator(files->end()));
        } else {
            paths.clear(); // unknown: every check says "changed"
        }
    }
    const std::optional<std::uint64_t> digest =
        paths.empty() ? std::nullopt : std::optional<std::uint64_t>(stat_digest(paths));
    std::lock_guard lock(stat_mutex_);
    stat_paths_ = std::move(paths);
    stat_digest_ = digest;
}

bool WorkTreeMonitor::stat_data_changed() const {
    std::lock_guard lock(stat_mutex_);
    return !stat_digest_ || stat_digest(stat_paths_) != *stat_digest_;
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
