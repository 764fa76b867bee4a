/*
 * Starts git as a child process, collects its two output streams and turns them into text fit to
 * show. run_git builds the environment and arguments, spawns git in a session of its own, then
 * loops over two non-blocking pipes until they close, git exits, the caller cancels or the silence
 * lasts too long. The text functions work on the finished GitOutput: progress lines are dropped
 * first, then URL credentials are redacted, and failure_message also removes hints. No state is
 * kept between calls.
 */
#include "git/runner.h"

#include "core/posix_handles.h"
#include "git/detail/util.h"
#include "git/error.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nubex::git {

using Clock = std::chrono::steady_clock;

namespace {

// Takes the number as an argument because pipe2 leaves it in errno while posix_spawnp returns it.
Error os_error(int err) { return Error(std::strerror(err)); }

// How often a running git is checked for cancellation and for its idle limit.
constexpr std::chrono::milliseconds POLL_INTERVAL{50};
// How long git gets to clean up (lock files) after SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds TERM_GRACE{2000};

// Reaps `pid` if it has exited; its wait status then goes to `status`.
bool reaped(pid_t pid, int& status) {
    for (;;) {
        // WNOHANG gives 0 while git still runs, which falls through to false. Once this has
        // returned true the pid must not be waited for again.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno == EINTR) continue;
        return false;
    }
}

// Ends git's process group: SIGTERM, a grace period for git's own clean-up, then SIGKILL for
// whatever is left (helpers that ignore SIGTERM). Reaps git itself.
void stop_group(pid_t pid) {
    ::kill(-pid, SIGTERM);
    int status = 0;
    bool done = false;
    const auto deadline = Clock::now() + TERM_GRACE;
    while (!(done = reaped(pid, status)) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(-pid, SIGKILL);
    // Git may have gone during the grace period and been reaped by the loop. Otherwise SIGKILL has
    // just ended it, and this blocking wait keeps it from staying behind as a zombie.
    if (!done) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Reads what is there without blocking; false once the pipe is closed.
bool drain(int fd, std::string& sink) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            sink.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // An empty pipe that is still open counts as open. Any other read error counts as closed,
        // so the caller stops polling it.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Tells git's counters from messages worth keeping. "remote: Total 9 (delta 2)" loses its first 8
// characters and then has a digit at index 6, so it is progress. "CONFLICT (content): ..." is kept
// because the scan stops at the bracket, not at a colon.
bool is_progress_line(std::string_view line) {
    if (line.starts_with("remote: ")) line.remove_prefix(8);
    if (line.starts_with("Total ")) return line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[6]));
    // "Receiving objects:  45% (9/20)", "Counting objects: 5, done.": capitalised words, a
    // colon, then a number.
    if (line.empty() || !std::isupper(static_cast<unsigned char>(line[0]))) return false;
    size_t i = 0;
    while (i < line.size() && (std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == ' ')) ++i;
    if (i >= line.size() || line[i] != ':') return false;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
}

} // namespace

bool is_cancelled_error(const Error& error) { return error.has_kind(CANCELLED_KIND); }
bool is_timed_out_error(const Error& error) { return error.has_kind(TIMED_OUT_KIND); }

// Cancellation and timeout pass through without the phrase, since they already say what happened;
// other errors gain it as context.
Error run_failure(Error error, const std::string& phrase) {
    if (is_cancelled_error(error) || is_timed_out_error(error)) return error;
    return std::move(error).context(phrase);
}

// An error here means git could not be run to its end. A git that ran and failed is still a
// result, with a non-zero exit_code that the caller has to check.
Result<GitOutput> run_git(const std::string& cwd, const std::vector<std::string>& args,
                          const EnvVars& env, const RunControl& control,
                          std::chrono::milliseconds default_idle) {
    EnvVars all = env;
    all.emplace_back("GIT_TERMINAL_PROMPT", "0");
    // Keeps git's messages in English, which the matching of progress lines and "hint:" further
    // down relies on.
    all.emplace_back("LC_ALL", "C");
    std::vector<std::string> env_strings;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool overridden = false;
        // An inherited variable that is also set here is left out, so the child does not see two
        // entries with the same name.
        for (const auto& [k, v] : all) overridden = overridden || k == name;
        if (!overridden) env_strings.emplace_back(entry);
    }
    for (const auto& [k, v] : all) env_strings.push_back(k + "=" + v);
    // These pointers lead into env_strings, which must not grow or change from here until the
    // spawn. The same holds for argv and argv_strings.
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings;
    argv_strings.emplace_back("git");
    // Each argument reaches git as it is, with no shell between, so spaces and quotes need no
    // escaping.
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Checked before anything is created, so a call that is already cancelled starts no process.
    if (control.cancelled()) return fail("cancelled", CANCELLED_KIND);

    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps these descriptors out of spawned programs; the dup2 copies made for
    // git's own output do not inherit the flag.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);
    // Our ends never block: the loop below also has to notice cancellation and silence.
    ::fcntl(out_read.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(err_read.get(), F_SETFL, O_NONBLOCK);

    SpawnActions fa;
    // Git reads end-of-file at once on its standard input instead of waiting for someone to type.
    posix_spawn_file_actions_addopen(fa.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(fa.get(), out_write.get(), 1);
    posix_spawn_file_actions_adddup2(fa.get(), err_write.get(), 2);
    posix_spawn_file_actions_addchdir_np(fa.get(), cwd.c_str());
    SpawnAttr attr;
    // A new session has no controlling terminal, so nothing can prompt on the user's tty, and
    // git leads a process group of its own that can be stopped as one.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "git", fa.get(), attr.get(), argv.data(), envp.data());
    // While this process held a write end, the pipes would never report end-of-file, even after
    // git had exited.
    out_write.reset();
    err_write.reset();
    if (rc != 0) return std::unexpected(os_error(rc));

    const auto idle_limit = control.idle_or(default_idle);
    GitOutput result;
    // Both pipes are watched together: reading one to its end first could leave git blocked on the
    // other once that one is full.
    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.stdout_bytes, &result.stderr_bytes};
    int open_count = 2;
    int status = 0;
    bool exited = false;
    // The limit measures silence, not total time. New bytes on either pipe restart it, so a long
    // transfer that keeps reporting is not stopped.
    auto last_output = Clock::now();
    while (open_count > 0) {
        const int ready = ::poll(fds, 2, static_cast<int>(POLL_INTERVAL.count()));
        if (ready < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const size_t before = sinks[k]->size();
            const bool open = drain(fds[k].fd, *sinks[k]);
            if (sinks[k]->size() != before) last_output = Clock::now();
            if (!open) {
                // poll skips negative descriptors, so a closed pipe no longer wakes the loop.
                fds[k].fd = -1;
                --open_count;
            }
        }
        if (open_count == 0) break;
        if (control.cancelled()) {
            stop_group(pid);
            return fail("cancelled", CANCELLED_KIND);
        }
        if (Clock::now() - last_output >= idle_limit) {
            stop_group(pid);
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idle_limit).count();
            return fail("git did not respond for " + std::to_string(seconds) +
                            " seconds and was stopped",
                        TIMED_OUT_KIND);
        }
        // A helper git started in the background may hold the pipes open after git is gone.
        if (ready == 0 && reaped(pid, status)) {
            // Git is already reaped, so the wait after the loop must be skipped. The last drain
            // picks up what was written after the poll found nothing.
            exited = true;
            for (int k = 0; k < 2; ++k)
                if (fds[k].fd >= 0) drain(fds[k].fd, *sinks[k]);
            break;
        }
    }
    if (!exited) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // posix_spawnp reports a missing program through the child's exit code 127.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && result.stdout_bytes.empty() &&
        result.stderr_bytes.empty()) {
        return std::unexpected(os_error(ENOENT));
    }
    // -1 stands for an end by signal; failure_message depends on it.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Splits at carriage returns too, because git redraws a counter on one line: "Counting objects:
// 5\rCounting objects: 9\n" is judged as two pieces and both go. Blank lines go as well.
std::string strip_progress(std::string_view text) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Indentation inside a message stays (git's hints are indented).
        const std::string bare = detail::trim(piece);
        if (!bare.empty() && bare != "remote:" && !is_progress_line(bare)) {
            std::string_view line = piece;
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.remove_suffix(1);
            if (!out.empty()) out += '\n';
            // The first kept line is trimmed on both sides; later ones lose only trailing space.
            out += out.empty() ? bare : std::string(line);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::string combined_output(const GitOutput& out) {
    const std::string err = strip_progress(detail::utf8_lossy(out.stderr_bytes));
    const std::string std_out = strip_progress(detail::utf8_lossy(out.stdout_bytes));
    std::string text = err;
    if (!std_out.empty()) {
        if (!text.empty()) text += '\n';
        text += std_out;
    }
    // Redaction runs on the joined text, so both streams pass through it.
    return redact_url_credentials(text);
}

std::string trimmed_stderr(const GitOutput& out) {
    return redact_url_credentials(strip_progress(detail::utf8_lossy(out.stderr_bytes)));
}

std::string without_hints(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Only a "hint:" at the very start of a line counts; an indented one stays.
        if (!line.starts_with("hint:")) {
            if (!out.empty()) out += '\n';
            out += line;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Prefers stderr, then stdout when stderr holds nothing but progress and hints, then the bare
// status. With label "git push", no output and exit code 128 it gives "git push failed with exit
// status 128".
std::string failure_message(const std::string& label, const GitOutput& out) {
    std::string said = without_hints(trimmed_stderr(out));
    if (said.empty())
        said = without_hints(redact_url_credentials(strip_progress(detail::utf8_lossy(out.stdout_bytes))));
    if (!said.empty()) return label + " failed: " + said;
    if (out.exit_code < 0) return label + " failed: git was stopped by a signal";
    return label + " failed with exit status " + std::to_string(out.exit_code);
}

} // namespace nubex::git
