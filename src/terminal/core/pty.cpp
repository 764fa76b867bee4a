/*
 * Starts the user's shell on a new pseudo terminal, passes on window sizes, and waits for the
 * shell or ends it. spawn prepares everything in the parent, gives the slave side to the child and
 * keeps the non-blocking master, the process id and, if it can be opened, a process descriptor.
 * pid_ ties the rest together: it is positive until the shell is reaped and -1 afterwards, so
 * signals go out only while the id is still the shell's.
 */
#include "terminal/core/pty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nubex::terminal {

namespace {

Error os_error(int err) { return Error(std::strerror(err)); }

// Entries in `set` win: an inherited one with the same name is left out, and the new ones come
// last. An entry without '=' is compared whole.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& set) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : set) replaced = replaced || k == name;
        if (!replaced) out.emplace_back(entry);
    }
    for (const auto& [k, v] : set) out.push_back(k + "=" + v);
    return out;
}

// The result points into the strings, so that vector has to outlive it unchanged. The closing null
// marks the end of the list for the spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A death by signal is folded into the same number, as shells do: signal 9 gives 128 + 9 = 137.
int exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::string default_shell() {
    // An empty SHELL counts as unset, and the password database is asked next.
    if (const char* shell = std::getenv("SHELL"); shell && *shell) return shell;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_shell && *found->pw_shell) {
        return found->pw_shell;
    }
    return "/bin/sh";
}

Result<Pty> Pty::spawn(const PtyOptions& options) {
    // Everything the child needs is built before the spawn.
    std::vector<std::string> argv_strings{default_shell()};
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<std::string> env_strings = merged_environment(options.env);
    std::vector<char*> envp = pointers(env_strings);

    Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0) return std::unexpected(os_error(errno));
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
        return std::unexpected(os_error(errno));
    }
    char slave_name[128];
    if (const int rc = ::ptsname_r(master.get(), slave_name, sizeof slave_name); rc != 0) {
        return std::unexpected(os_error(rc));
    }
    // Held open until the child has its own, and used to set the line discipline: with IUTF8 an
    // erase removes a whole UTF-8 character.
    Fd slave(::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0) return std::unexpected(os_error(errno));
    termios tio{};
    if (::tcgetattr(slave.get(), &tio) == 0) {
        tio.c_iflag |= IUTF8;
        ::tcsetattr(slave.get(), TCSANOW, &tio);
    }
    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return std::unexpected(os_error(errno));
    }
    // The size is set before the spawn, so the shell finds it in place from the start. Pixels are
    // totals: 80 columns of 9 give 720.
    winsize ws{options.size.lines, options.size.columns,
               static_cast<unsigned short>(options.size.columns * options.size.cell_width),
               static_cast<unsigned short>(options.size.lines * options.size.cell_height)};
    ::ioctl(master.get(), TIOCSWINSZ, &ws);

    SpawnActions actions;
    // Opened without O_NOCTTY by a session leader, the terminal becomes the controlling one.
    posix_spawn_file_actions_addopen(actions.get(), 0, slave_name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(actions.get(), 0, 1);
    posix_spawn_file_actions_adddup2(actions.get(), 0, 2);
    posix_spawn_file_actions_addchdir_np(actions.get(), options.working_directory.c_str());
    // File actions run in the order they were added, so this comes after 0, 1 and 2 are in place
    // and leaves the shell just those three.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    SpawnAttr attr;
    // The program's own signal handlers (crash capture among them) must never run in the shell.
    sigset_t all;
    sigfillset(&all);
    // A signal mask survives exec, so without an empty one the shell would start with whatever the
    // calling thread had blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(attr.get(), &all);
    posix_spawnattr_setsigmask(attr.get(), &none);
    // The session is created before the file actions run, which is what makes the child a session
    // leader when it opens descriptor 0.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], actions.get(), attr.get(), argv.data(), envp.data());
    // If the parent kept its copy, the master would see no hang-up when the shell's side closes.
    slave.reset();
    if (rc != 0) return std::unexpected(os_error(rc));
    // A process descriptor tells the reader loop when the shell exits; without one it polls.
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return Pty(std::move(master), pid, std::move(pidfd));
}

Pty::~Pty() {
    // With no grace the shell gets SIGHUP, one check, and then SIGKILL if it is still there.
    if (pid_ > 0) terminate(std::chrono::milliseconds(0));
}

void Pty::set_window_size(WindowSize size) const {
    if (master_.get() < 0) return;
    winsize ws{size.lines, size.columns, static_cast<unsigned short>(size.columns * size.cell_width),
               static_cast<unsigned short>(size.lines * size.cell_height)};
    ::ioctl(master_.get(), TIOCSWINSZ, &ws);
}

// Empty means still running or already collected: an exit code is handed out once. A failing
// waitpid counts as an end, with code -1.
std::optional<int> Pty::try_wait() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return std::nullopt;
    pid_ = -1;
    return r < 0 ? -1 : exit_code(status);
}

std::optional<int> Pty::wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto code = try_wait()) return code;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || pid_ <= 0) return std::nullopt;
        if (pidfd_.get() >= 0) {
            pollfd p{pidfd_.get(), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
}

void Pty::terminate(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    // The shell leads its own session and process group; its id stays ours until it is reaped.
    const pid_t foreground = master_.get() >= 0 ? ::tcgetpgrp(master_.get()) : -1;
    ::kill(-pid_, SIGHUP);
    // A foreground job can have a process group of its own, which the signal to the shell's group
    // misses. Its id is asked for through the master, so before the master is closed.
    if (foreground > 0 && foreground != pid_) ::kill(-foreground, SIGHUP);
    master_.reset(); // hangs up the terminal for every process still on it
    wait_for(grace);
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    // SIGKILL can't be caught or ignored, so a blocking wait is used here. It reaps the shell,
    // which would otherwise stay a zombie.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

} // namespace nubex::terminal
