/*
 * Gets a clone onto a pull request's branch by one of three routes. A local branch of that name is
 * checked out directly. Failing that, the remote whose configured URL names the pull request's
 * repository is fetched for that one branch, and the resulting tracking branch is checked out.
 * With no such remote, the search is left to switch_branch. The name and the working tree are
 * checked before any route is taken.
 */
#include "git/pull_request_branch.h"

#include "core/text_case.h"
#include "git/branches.h"
#include "git/detail/remote_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/repository.h"

namespace nubex::git {

using namespace detail;

namespace {

// The remote whose URL, as configured, names `repository` (owner and name compared ignoring
// ASCII case). The configured text is read, before any "insteadOf" rewriting.
std::optional<std::string> remote_of(git_repository* repo,
                                     const GithubRemoteRepository& repository) {
    // A failure to list the remotes or to read the configuration looks like "no match", so the
    // caller falls back to the wider search instead of failing.
    auto names = remote_names(repo);
    ConfigPtr config = config_snapshot_or_none(repo);
    if (!names || !config) return std::nullopt;
    for (const auto& name : *names) {
        Buf url;
        if (git_config_get_string_buf(url.get(), config.get(),
                                      ("remote." + name + ".url").c_str()) < 0) {
            git_error_clear();
            continue;
        }
        const auto parsed = parse_github_remote_url(url.str());
        if (parsed && text_case::equal_ignoring_ascii_case(parsed->owner, repository.owner) &&
            text_case::equal_ignoring_ascii_case(parsed->name, repository.name))
            return name;
    }
    return std::nullopt;
}

// Fetches only `branch` of `remote`, into the remote's own tracking branch.
Status fetch_branch(const std::string& repo_path, const std::string& remote,
                    const std::string& branch, const RunControl& control) {
    // The leading + lets the tracking ref follow a branch that was force-pushed. For "origin" and
    // "fix/a" this is "+refs/heads/fix/a:refs/remotes/origin/fix/a". Naming the destination
    // creates the ref even where the remote's configured refspec does not cover the branch.
    const std::string refspec = "+refs/heads/" + branch + ":refs/remotes/" + remote + "/" + branch;
    auto out = run_git(repo_path, {"fetch", "--progress", "--end-of-options", remote, refspec}, {},
                       control, REMOTE_IDLE_TIMEOUT);
    if (!out) return std::unexpected(run_failure(out.error(), "fetch remote " + remote));
    if (out->exit_code != 0) {
        const std::string said = without_hints(trimmed_stderr(*out));
        if (auto reason = detail::remote_failure(said, remote, repo_path))
            return std::unexpected(std::move(*reason));
        return fail("fetch remote " + remote + ": " + (said.empty() ? "git fetch failed" : said));
    }
    return {};
}

} // namespace

Status switch_to_pull_request_branch(const std::string& repo_path, const PullRequestBranch& target,
                                     const RunControl& control) {
    const std::string branch = trim(target.branch);
    if (branch.empty()) return fail("branch name is empty");
    // The name comes from the server: it must not make a refspec or a path of its own.
    int valid = 0;
    // The colon is tested by itself because it separates the two sides of a refspec in
    // fetch_branch.
    if (git_reference_name_is_valid(&valid, ("refs/heads/" + branch).c_str()) < 0 || !valid ||
        branch.find(':') != std::string::npos) {
        git_error_clear();
        return fail("'" + branch + "' is not a valid branch name");
    }
    std::optional<std::string> remote;
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        auto changed = has_worktree_changes(repo->get(), "read worktree status");
        if (!changed) return std::unexpected(changed.error());
        if (*changed) return fail("local changes detected");
        git_reference* raw = nullptr;
        const int rc = git_branch_lookup(&raw, repo->get(), branch.c_str(), GIT_BRANCH_LOCAL);
        ReferencePtr local(raw);
        // A missing local branch is an ordinary answer here, so its error is not left behind for a
        // later message.
        git_error_clear();
        if (rc == 0) {
            repo->reset();
            return checkout_branch(repo_path, BranchInfo{branch, false});
        }
        if (target.repository) remote = remote_of(repo->get(), *target.repository);
    }
    if (remote) {
        if (auto fetched = fetch_branch(repo_path, *remote, branch, control); !fetched)
            return fetched;
        // The name now carries the remote, as in "origin/fix", and the flag is true where the
        // local checkout above passes false.
        return checkout_branch(repo_path, BranchInfo{*remote + "/" + branch, true});
    }
    // No remote points at the branch's repository: every remote is fetched and searched.
    return switch_branch(repo_path, branch, control);
}

} // namespace nubex::git
