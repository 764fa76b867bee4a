#include "git/detail/commit_rules.h"

#include "core/text_case.h"
#include "git/detail/repo_helpers.h"
#include "git/interactive_rebase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string_view>

namespace nubex::git::detail {

namespace {

// The hooks git runs while it makes a commit; the first four can refuse it.
constexpr const char* COMMIT_HOOKS[] = {"pre-commit", "pre-merge-commit", "prepare-commit-msg",
                                        "commit-msg", "post-commit",      "post-rewrite"};
constexpr std::string_view REFUSING_HOOKS[] = {"pre-commit", "pre-merge-commit",
                                               "prepare-commit-msg", "commit-msg"};

// The work tree's own configuration (config.worktree), which git reads over the repository's
// when extensions.worktreeConfig is set and libgit2 does not read at all; none elsewhere.
ConfigPtr worktree_config(git_repository* repo, git_config* config) {
    if (!config || !config_bool(config, "extensions.worktreeconfig", false)) return nullptr;
    const char* git_dir = git_repository_path(repo);
    if (!git_dir) return nullptr;
    const std::string file = std::string(git_dir) + "config.worktree";
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return nullptr;
    git_config* raw = nullptr;
    const int rc = git_config_open_ondisk(&raw, file.c_str());
    ConfigPtr own(raw);
    if (rc < 0) {
        git_error_clear();
        return nullptr;
    }
    return own;
}

// The path `name` names in `config` with "~/" expanded, as git reads it; none when unset.
std::optional<std::string> config_path(git_config* config, const char* name) {
    if (!config) return std::nullopt;
    Buf buf;
    if (git_config_get_path(buf.get(), config, name) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return buf.str();
}

// The value of `"key":` in one line of git's trace: a string's text or a number's digits.
std::optional<std::string> trace_field(std::string_view line, std::string_view key) {
    const std::string needle = "\"" + std::string(key) + "\":";
    const std::size_t at = line.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t from = at + needle.size();
    if (from < line.size() && line[from] == '"') {
        const std::size_t end = line.find('"', ++from);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(line.substr(from, end - from));
    }
    std::size_t end = from;
    while (end < line.size() && (line[end] == '-' || (line[end] >= '0' && line[end] <= '9')))
        ++end;
    return std::string(line.substr(from, end - from));
}

// The hook that refused a commit, as the trace of git's run tells: the last hook that could
// refuse one and exited with an error, in git's own session or, where git left the commit to a
// git of its own (a rebase going on from a conflict), in the session of that one.
std::optional<std::string> refusing_hook_in(const std::string& trace_file) {
    std::ifstream in(trace_file);
    std::string line, top;
    std::map<std::pair<std::string, std::string>, std::string> hooks; // (sid, child_id) -> name
    std::optional<std::string> own, nested;
    while (std::getline(in, line)) {
        const auto sid = trace_field(line, "sid");
        if (!sid) continue;
        if (top.empty() && sid->find('/') == std::string::npos) top = *sid;
        const auto event = trace_field(line, "event");
        const auto child = trace_field(line, "child_id");
        if (!event || !child) continue;
        if (*event == "child_start" && trace_field(line, "child_class") == "hook") {
            if (auto name = trace_field(line, "hook_name")) hooks[{*sid, *child}] = *name;
        } else if (*event == "child_exit") {
            const auto found = hooks.find({*sid, *child});
            const auto code = trace_field(line, "code");
            if (found == hooks.end() || !code || *code == "0") continue;
            for (const std::string_view name : REFUSING_HOOKS)
                if (found->second == name) (*sid == top ? own : nested) = found->second;
        }
    }
    return own ? own : nested;
}

// What a refusing hook said: git's output without git's own lines about the refusal (its
// hints, "error: 'commit-msg' hook failed", the rebase's progress and its "Could not apply").
std::string hook_words(const GitOutput& out) {
    const std::string all = without_hints(combined_output(out));
    std::string words;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string_view line(all.data() + start, end - start);
        const bool gits = (line.starts_with("error: '") && line.ends_with("' hook failed")) ||
                          line.starts_with("Rebasing (") || line.starts_with("Could not apply ") ||
                          line == "Not committing merge; use 'git commit' to complete the merge." ||
                          line == "fatal: cherry-pick failed";
        if (!gits && !line.empty()) {
            if (!words.empty()) words += '\n';
            words += line;
        }
        start = end + 1;
    }
    return words;
}

} // namespace

std::string hooks_folder(git_repository* repo) {
    ConfigPtr config = config_snapshot_or_none(repo);
    ConfigPtr own = worktree_config(repo, config.get());
    std::optional<std::string> path = config_path(own.get(), "core.hookspath");
    if (!path) path = config_path(config.get(), "core.hookspath");
    if (path && !path->empty()) {
        if (path->front() == '/') return *path;
        const char* workdir = git_repository_workdir(repo);
        return std::string(workdir ? workdir : git_repository_path(repo)) + *path;
    }
    return std::string(git_repository_commondir(repo)) + "hooks";
}

bool has_commit_hook(git_repository* repo) {
    const std::string folder = hooks_folder(repo);
    for (const char* name : COMMIT_HOOKS) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(path.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool signs_commits(git_repository* repo) {
    ConfigPtr config = config_snapshot_or_none(repo);
    if (!config) return false;
    ConfigPtr own = worktree_config(repo, config.get());
    int value = 0;
    if (own && git_config_get_bool(&value, own.get(), "commit.gpgsign") == 0) return value != 0;
    git_error_clear();
    return config_bool(config.get(), "commit.gpgsign", false);
}

bool commits_need_git(git_repository* repo) {
    return git_repository_workdir(repo) && (has_commit_hook(repo) || signs_commits(repo));
}

Result<CommittingRun> run_committing_git(const std::string& cwd,
                                         const std::vector<std::string>& args, const EnvVars& env,
                                         const RunControl& control,
                                         std::chrono::milliseconds default_idle) {
    auto folder = TempFolder::create("commit-trace");
    if (!folder) return std::unexpected(folder.error());
    const std::string trace = (folder->path() / "trace.json").string();
    EnvVars traced = env;
    traced.emplace_back("GIT_TRACE2_EVENT", trace);
    auto out = run_git(cwd, args, traced, control, default_idle);
    if (!out) return std::unexpected(std::move(out).error());
    CommittingRun run;
    run.output = std::move(*out);
    if (run.output.exit_code != 0) run.refusing_hook = refusing_hook_in(trace);
    return run;
}

std::optional<Error> commit_rule_failure(git_repository* repo, const CommittingRun& run) {
    if (run.output.exit_code == 0) return std::nullopt;
    if (run.refusing_hook)
        return Error(hook_words(run.output))
            .context("The " + *run.refusing_hook + " hook refused the commit.");
    const std::string said = without_hints(combined_output(run.output));
    const std::string lower = text_case::to_lower_ascii(said);
    if (signs_commits(repo) && (lower.find("failed to write commit object") != std::string::npos ||
                                lower.find("signingkey") != std::string::npos))
        return Error(said).context("The commit could not be signed.");
    return std::nullopt;
}

} // namespace nubex::git::detail
