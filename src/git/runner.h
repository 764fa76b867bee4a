#pragma once

#include "core/error.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nubex::git {

struct GitOutput {
    int exit_code = -1;  // -1 when git ended by a signal
    std::string stdout_bytes;
    std::string stderr_bytes;
};

using EnvVars = std::vector<std::pair<std::string, std::string>>;

// How long a spawned git may stay silent before it is stopped. Operations that talk to a
// remote ask git for progress, so a transfer that moves data keeps writing; a remote that
// stops answering goes quiet. Local operations may run hooks, so they get longer.
inline constexpr std::chrono::milliseconds REMOTE_IDLE_TIMEOUT{std::chrono::seconds(120)};
inline constexpr std::chrono::milliseconds LOCAL_IDLE_TIMEOUT{std::chrono::seconds(600)};

// What may stop a spawned git before it ends by itself. Stopping ends git's whole process
// group (its transport helpers, hooks and credential helpers with it): first politely, so git
// removes its lock files, then for good.
struct RunControl {
    // Polled while git runs (from the thread that runs it); true stops git.
    std::function<bool()> is_cancelled;
    // Overrides the operation's own idle limit.
    std::optional<std::chrono::milliseconds> idle_timeout;

    bool cancelled() const { return is_cancelled && is_cancelled(); }
    std::chrono::milliseconds idle_or(std::chrono::milliseconds fallback) const {
        return idle_timeout.value_or(fallback);
    }
};

// The kinds of the errors of a git that was stopped.
inline constexpr const char* CANCELLED_KIND = "git:cancelled";
inline constexpr const char* TIMED_OUT_KIND = "git:timed-out";
bool is_cancelled_error(const Error& error);
bool is_timed_out_error(const Error& error);

// Runs `git` (found through PATH) in `cwd` with an argument vector, never a shell: stdin is
// /dev/null, no controlling terminal, GIT_TERMINAL_PROMPT=0 and LC_ALL=C (callers read Git's
// English messages), plus `env`. Blocks until git exits. Fails when git cannot start, when
// `control` cancels it, and when it writes nothing for the idle limit (`idle_timeout`, else
// `LOCAL_IDLE_TIMEOUT` unless `default_idle` says otherwise).
[[nodiscard]] Result<GitOutput> run_git(const std::string& cwd, const std::vector<std::string>& args,
                                        const EnvVars& env = {}, const RunControl& control = {},
                                        std::chrono::milliseconds default_idle = LOCAL_IDLE_TIMEOUT);

// The error of a git that could not run: a stopped git's own error as it is, else `error`
// under the step's phrase ("run git pull").
Error run_failure(Error error, const std::string& phrase);

// Standard error then standard output, each decoded and trimmed, the non-empty ones joined by
// "\n"; progress meters are left out and remote URLs lose their user information.
std::string combined_output(const GitOutput& out);

// Standard error decoded and trimmed, without progress meters, remote URLs without user
// information.
std::string trimmed_stderr(const GitOutput& out);

// What a failed git run says: "{label} failed: " and its standard error, else its standard
// output (some refusals go there: "f: needs merge"), else "{label} failed with exit status N";
// git's advice ("hint:" lines) left out.
std::string failure_message(const std::string& label, const GitOutput& out);

// git's words without its advice ("hint:" lines): a failure says what went wrong, not which
// commands git suggests typing.
std::string without_hints(std::string_view text);

// `text` without git's progress meters ("Receiving objects:  45% (9/20)", "remote: Counting
// objects: 5, done.", "Total 3 (delta 0), ...") and without empty lines.
std::string strip_progress(std::string_view text);

} // namespace nubex::git
