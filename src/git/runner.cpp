#include "git/runner.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nubex::git {

using detail::Fd;
using detail::SpawnActions;
using detail::SpawnAttr;

namespace {

Error os_error(int err) { return Error(std::strerror(err)); }

} // namespace

Result<GitOutput> run_git(const std::string& cwd, const std::vector<std::string>& args,
                          const EnvVars& env) {
    EnvVars all = env;
    all.emplace_back("GIT_TERMINAL_PROMPT", "0");
    all.emplace_back("LC_ALL", "C");
    std::vector<std::string> env_strings;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const auto& [k, v] : all) overridden = overridden || k == name;
        if (!overridden) env_strings.emplace_back(entry);
    }
    for (const auto& [k, v] : all) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings;
    argv_strings.emplace_back("git");
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    SpawnActions fa;
    posix_spawn_file_actions_addopen(fa.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(fa.get(), out_write.get(), 1);
    posix_spawn_file_actions_adddup2(fa.get(), err_write.get(), 2);
    posix_spawn_file_actions_addchdir_np(fa.get(), cwd.c_str());
    SpawnAttr attr;
    // A new session has no controlling terminal, so nothing can prompt on the user's tty.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "git", fa.get(), attr.get(), argv.data(), envp.data());
    out_write.reset();
    err_write.reset();
    if (rc != 0) return std::unexpected(os_error(rc));

    GitOutput result;
    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.stdout_bytes, &result.stderr_bytes};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[k].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp reports a missing program through the child's exit code 127.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && result.stdout_bytes.empty() &&
        result.stderr_bytes.empty()) {
        return std::unexpected(os_error(ENOENT));
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string combined_output(const GitOutput& out) {
    const std::string err = detail::trim(detail::utf8_lossy(out.stderr_bytes));
    const std::string std_out = detail::trim(detail::utf8_lossy(out.stdout_bytes));
    std::string text = err;
    if (!std_out.empty()) {
        if (!text.empty()) text += '\n';
        text += std_out;
    }
    return redact_url_credentials(text);
}

std::string trimmed_stderr(const GitOutput& out) {
    return redact_url_credentials(detail::trim(detail::utf8_lossy(out.stderr_bytes)));
}

} // namespace nubex::git
