#include "git/remote.h"

#include "git/detail/remote_callbacks.h"
#include "git/detail/repo_helpers.h"
#include "git/error.h"
#include "git/repository.h"
#include "git/runner.h"

namespace nubex::git {

using namespace detail;

namespace {

// A libgit2 network error with any credentials in URLs removed from its text.
Error network_error(int rc) {
    Error e = last_error(rc);
    return Error(redact_url_credentials(e.message()), e.kind());
}

struct PushTarget {
    std::string local;
    std::string remote;
    std::string remote_branch;
    bool publish = false;
};

const char* const NO_TARGET = "no upstream configured and no publish remote available";

Result<std::optional<PushTarget>> upstream_target(git_repository* repo) {
    auto head = head_reference(repo);
    if (!head || !git_reference_is_branch(head->get())) return std::optional<PushTarget>();
    const std::string local = utf8_or_none(git_reference_shorthand(head->get())).value_or("HEAD");
    git_reference* raw_branch = nullptr;
    int rc = git_branch_lookup(&raw_branch, repo, local.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr branch(raw_branch);
    if (rc < 0) return git_fail(rc);
    git_reference* raw_up = nullptr;
    rc = git_branch_upstream(&raw_up, branch.get());
    ReferencePtr upstream(raw_up);
    if (rc < 0) {
        git_error_clear();
        return std::optional<PushTarget>();
    }
    const char* raw_name = nullptr;
    rc = git_branch_name(&raw_name, upstream.get());
    if (rc < 0) return git_fail(rc);
    auto name = utf8_or_none(raw_name);
    if (!name) return std::optional<PushTarget>();
    PushTarget t;
    t.local = local;
    const size_t slash = name->find('/');
    t.remote = name->substr(0, slash);
    t.remote_branch = slash == std::string::npos ? local : name->substr(slash + 1);
    return std::optional<PushTarget>(t);
}

Result<PushTarget> publish_target(git_repository* repo) {
    auto head = head_reference(repo);
    if (!head || !git_reference_is_branch(head->get())) return fail(NO_TARGET);
    const std::string local = utf8_or_none(git_reference_shorthand(head->get())).value_or("HEAD");
    if (local == "HEAD") return fail(NO_TARGET);
    git_reference* raw_branch = nullptr;
    int rc = git_branch_lookup(&raw_branch, repo, local.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr branch(raw_branch);
    if (rc < 0) return git_fail(rc);
    PushTarget t;
    t.local = local;
    t.remote_branch = local;
    t.publish = true;
    git_remote* raw_origin = nullptr;
    rc = git_remote_lookup(&raw_origin, repo, "origin");
    RemotePtr origin(raw_origin);
    if (rc == 0) {
        t.remote = "origin";
        return t;
    }
    git_error_clear();
    StrArray names;
    rc = git_remote_list(names.get(), repo);
    if (rc < 0) return git_fail(rc, "list remotes");
    std::vector<std::string> valid;
    for (size_t i = 0; i < names.size(); ++i) {
        if (auto n = utf8_or_none(names[i])) valid.push_back(*n);
    }
    if (valid.size() != 1) return fail(NO_TARGET);
    t.remote = valid[0];
    return t;
}

// Whether a remote URL names a repository on this machine. libgit2's local transport writes
// straight into such a repository, bypassing its hooks and its refusal to update a checked-out
// branch, so these pushes go through git. As git reads URLs: "file://", or a path; "host:path"
// (a colon before any slash) is SSH's short form.
bool is_local_url(std::string_view url) {
    if (url.starts_with("file://")) return true;
    if (url.find("://") != std::string_view::npos) return false;
    const size_t colon = url.find(':');
    const size_t slash = url.find('/');
    return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

// A push through the git executable, so that the receiving repository runs its hooks. A
// forced push is git's own --force-with-lease: git checks on the remote side that the branch
// still is where our remote-tracking ref says, so unseen commits are never overwritten.
Status push_with_git(git_repository* repo, const std::string& repo_path, const PushTarget& t, bool force) {
    std::vector<std::string> args = {"push", "--porcelain"};
    if (force) {
        std::string expected;
        git_oid id;
        if (git_reference_name_to_id(&id, repo, ("refs/remotes/" + t.remote + "/" + t.remote_branch).c_str()) == 0) {
            expected = oid_hex(&id);
        }
        git_error_clear();
        args.push_back("--force-with-lease=refs/heads/" + t.remote_branch + ":" + expected);
    }
    args.insert(args.end(), {"--end-of-options", t.remote, "refs/heads/" + t.local + ":refs/heads/" + t.remote_branch});
    auto out = run_git(repo_path, args);
    if (!out) return wrap(out.error(), "run git push");
    if (out->exit_code == 0) return {};
    const std::string err = trimmed_stderr(*out);
    const std::string porcelain = redact_url_credentials(trim(utf8_lossy(out->stdout_bytes)));
    if (force && porcelain.find("stale info") != std::string::npos) {
        return fail("the remote branch " + t.remote + "/" + t.remote_branch +
                    " has commits that were not fetched; fetch before force pushing");
    }
    return fail("git push failed: " + (err.empty() ? porcelain : err));
}

} // namespace

Status fetch_all_remotes(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    StrArray names;
    int rc = git_remote_list(names.get(), repo->get());
    if (rc < 0) return git_fail(rc, "list remotes");
    for (size_t i = 0; i < names.size(); ++i) {
        auto name = utf8_or_none(names[i]);
        if (!name) continue;
        git_remote* raw = nullptr;
        rc = git_remote_lookup(&raw, repo->get(), name->c_str());
        RemotePtr remote(raw);
        if (rc < 0) return git_fail(rc, "find remote " + *name);
        RemoteSession session;
        git_fetch_options opts;
        git_fetch_options_init(&opts, GIT_FETCH_OPTIONS_VERSION);
        init_remote_callbacks(opts.callbacks, session);
        rc = git_remote_fetch(remote.get(), nullptr, &opts, nullptr);
        if (rc < 0) return std::unexpected(network_error(rc).context("fetch remote " + *name));
    }
    return {};
}

Status push_current_branch(const std::string& repo_path, bool force) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto upstream = upstream_target(repo->get());
    if (!upstream) return std::unexpected(upstream.error());
    PushTarget target;
    if (*upstream) {
        target = **upstream;
    } else {
        auto published = publish_target(repo->get());
        if (!published) return std::unexpected(published.error());
        target = *published;
    }
    git_remote* raw_remote = nullptr;
    int rc = git_remote_lookup(&raw_remote, repo->get(), target.remote.c_str());
    RemotePtr remote(raw_remote);
    if (rc < 0) return git_fail(rc);

    const char* push_url = git_remote_pushurl(remote.get());
    const char* url = push_url ? push_url : git_remote_url(remote.get());
    if (force || is_local_url(url ? url : "")) {
        remote.reset();
        if (auto ok = push_with_git(repo->get(), repo_path, target, force); !ok) return ok;
    } else {
        RemoteSession session;
        git_push_options opts;
        git_push_options_init(&opts, GIT_PUSH_OPTIONS_VERSION);
        init_remote_callbacks(opts.callbacks, session);
        PathList refspecs({"refs/heads/" + target.local + ":refs/heads/" + target.remote_branch});
        rc = git_remote_push(remote.get(), refspecs.get(), &opts);
        if (rc < 0) return std::unexpected(network_error(rc));
        if (!session.rejected.empty()) {
            return fail("the remote rejected the push: " + redact_url_credentials(session.rejected.front()));
        }
    }
    if (target.publish) {
        git_reference* raw_branch = nullptr;
        rc = git_branch_lookup(&raw_branch, repo->get(), target.local.c_str(), GIT_BRANCH_LOCAL);
        ReferencePtr branch(raw_branch);
        if (rc < 0) return git_fail(rc);
        rc = git_branch_set_upstream(branch.get(), (target.remote + "/" + target.remote_branch).c_str());
        if (rc < 0) return git_fail(rc);
    }
    return {};
}

} // namespace nubex::git
