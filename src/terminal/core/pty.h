#pragma once

#include "core/error.h"
#include "core/posix_handles.h"
#include "terminal/core/grid_size.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace nubex::terminal {

struct PtyOptions {
    std::string working_directory;
    // Set in, or replaced in, the environment the shell inherits.
    std::vector<std::pair<std::string, std::string>> env;
    WindowSize size;
};

// The user's shell: $SHELL, else the shell of the user's password entry, else /bin/sh.
std::string default_shell();

// A shell running on a pseudo terminal: the master side and the shell's process. Whoever owns it
// last makes sure the shell is gone and reaped.
class Pty {
public:
    // The shell starts in a session of its own with the terminal as its controlling terminal,
    // default signal handlers and no blocked signals; it inherits no other descriptor of ours.
    [[nodiscard]] static Result<Pty> spawn(const PtyOptions& options);

    Pty(Pty&& other) noexcept
        : master_(std::move(other.master_)), pid_(std::exchange(other.pid_, -1)),
          pidfd_(std::move(other.pidfd_)) {}
    Pty& operator=(Pty&&) noexcept = delete;
    ~Pty();

    int master() const { return master_.get(); }
    pid_t pid() const { return pid_; }
    // Readable once the shell has exited (-1 where the system has no process descriptors).
    int exit_fd() const { return pidfd_.get(); }

    void set_window_size(WindowSize size) const;
    // The shell's exit code when it has exited (128 + the signal when a signal ended it).
    std::optional<int> try_wait();
    // The same, waiting up to `timeout` for the shell to exit.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    // Hangs up the shell's terminal and process group, waits up to `grace` for the shell to
    // go, then kills the group; the shell is reaped in every case.
    void terminate(std::chrono::milliseconds grace);

private:
    Pty(Fd master, pid_t pid, Fd pidfd)
        : master_(std::move(master)), pid_(pid), pidfd_(std::move(pidfd)) {}

    Fd master_;
    pid_t pid_ = -1; // -1 once reaped or moved from
    Fd pidfd_;
};

} // namespace nubex::terminal
