/*
 * Fetches, pushes and deletes remote branches by running git, and uses libgit2 around it to read
 * refs and set upstreams. A push first resolves a PushTarget, from the branch's upstream or else
 * from a remote to publish to, and push_with_git turns it into arguments. force_push_target
 * resolves the same target without pushing, so the tip it reports can be handed back as the lease
 * of push_current_branch. When git fails, its porcelain output is searched for a refused ref;
 * without one, remote_failure is asked, and git's own text is the last resort.
 */
#include "git/remote.h"

#include "git/detail/reach.h"
#include "git/detail/remote_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/waiting.h"
#include "git/error.h"
#include "git/repository.h"

#include <algorithm>

namespace nubex::git {

using namespace detail;

namespace {

// Where a push goes. The branch names are short, without "refs/heads/", which push_with_git adds.
// `publish` marks a branch without an upstream, so that one is set after the push succeeds.
struct PushTarget {
    std::string local;
    std::string remote;
    std::string remote_branch;
    bool publish = false;
};

// Given both when HEAD is on no branch that can be published and when the remote to publish to
// cannot be told.
const char* const NO_TARGET = "no upstream configured and no publish remote available";

// Has three outcomes: a target; an empty optional when HEAD is on no branch or the branch has no
// usable upstream, which lets the caller try publishing; and an error when a lookup that should
// have worked fails.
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
        // Having no upstream is an ordinary state, so libgit2's error is dropped and not reported.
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
    // Only the first slash separates the remote from the branch, so slashes in the branch name
    // survive: "origin/feature/a" gives "origin" and "feature/a".
    const size_t slash = name->find('/');
    t.remote = name->substr(0, slash);
    t.remote_branch = slash == std::string::npos ? local : name->substr(slash + 1);
    return std::optional<PushTarget>(t);
}

// Chooses a remote for a branch that has no upstream; the branch keeps its own name there.
// "origin" wins however many remotes there are.
Result<PushTarget> publish_target(git_repository* repo) {
    auto head = head_reference(repo);
    if (!head || !git_reference_is_branch(head->get())) return fail(NO_TARGET);
    const std::string local = utf8_or_none(git_reference_shorthand(head->get())).value_or("HEAD");
    // "HEAD" is also the fallback above for a branch name that could not be read, so this refuses
    // to publish under a made-up name.
    if (local == "HEAD") return fail(NO_TARGET);
    git_reference* raw_branch = nullptr;
    int rc = git_branch_lookup(&raw_branch, repo, local.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr branch(raw_branch);
    if (rc < 0) return git_fail(rc);
    PushTarget t;
    t.local = local;
    t.remote_branch = local;
    t.publish = true;
    auto names = remote_names(repo);
    if (!names) return std::unexpected(names.error());
    if (std::find(names->begin(), names->end(), "origin") != names->end()) {
        t.remote = "origin";
        return t;
    }
    // With no remote there is nowhere to go, and with two, say "fork" and "mirror", nothing tells
    // which one is meant.
    if (names->size() != 1) return fail(NO_TARGET);
    t.remote = names->front();
    return t;
}

// A ref git could not push, from its porcelain line ("!\tsrc:dst\t[rejected] (reason)"): the
// destination and git's summary of why.
struct RejectedRef {
    std::string ref;
    std::string summary;
    // Gives one line such as "refs/heads/main [rejected] (fetch first)".
    std::string text() const { return summary.empty() ? ref : ref + " " + summary; }
};

// Returns the first refused ref only. The callers here push a single refspec, so there is one ref
// to report.
std::optional<RejectedRef> rejected_ref(const GitOutput& out) {
    const std::string text = utf8_lossy(out.stdout_bytes);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // In porcelain output each ref's line starts with a flag and a tab, and "!" is the flag of
        // a ref that was rejected or failed to push.
        if (line.starts_with("!\t")) {
            const size_t tab = line.find('\t', 2);
            const std::string refs = line.substr(2, tab == std::string::npos ? std::string::npos : tab - 2);
            const std::string summary = tab == std::string::npos ? std::string() : trim(line.substr(tab + 1));
            // Keeps what follows the colon: "refs/heads/a:refs/heads/b" gives "refs/heads/b", and
            // a deletion's ":refs/heads/b" gives the same. Without a colon, npos + 1 wraps to 0
            // and the whole text is kept. Both parts end up in error texts, so credentials in URLs
            // are redacted first.
            return RejectedRef{redact_url_credentials(refs.substr(refs.find(':') + 1)),
                               redact_url_credentials(summary)};
        }
        // Needed for a last line without a newline: npos + 1 would wrap to 0 and the loop would
        // start over from the top.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// git's messages without its advice, then the refused ref: the detail under a plain reason.
std::string push_detail(const GitOutput& out, const std::optional<RejectedRef>& rejected) {
    std::string detail = without_hints(trimmed_stderr(out));
    // The newline goes in only when git said something, so the detail never starts with an empty
    // line.
    if (rejected) detail += (detail.empty() ? "" : "\n") + rejected->text();
    return detail;
}

// The reason in git's summary of a refused ref: " (pre-receive hook declined)", or empty.
std::string summary_reason(const std::string& summary) {
    const size_t open = summary.find('(');
    return open == std::string::npos ? std::string() : " " + summary.substr(open);
}

// What a failed push says: for a ref the remote refused, why in plain words, with git's messages
// (the remote's own among them) and the refused ref as the detail; otherwise git's messages.
Error push_failure(const PushTarget& t, const GitOutput& out, const std::string& repo_path) {
    const auto rejected = rejected_ref(out);
    const std::string detail = push_detail(out, rejected);
    // With no refused ref the trouble lies elsewhere, such as a connection that never came up, so
    // remote_failure gets to explain it before git's messages are passed on.
    if (!rejected) {
        if (auto reason = remote_failure(detail, t.remote, repo_path)) return std::move(*reason);
        return Error(detail.empty() ? "git push failed" : "git push failed: " + detail);
    }
    const std::string remote_branch = t.remote + "/" + t.remote_branch;
    const std::string& summary = rejected->summary;
    std::string reason;
    // git says "fetch first" when the remote branch's commit is not in the local repository, and
    // "non-fast-forward" when it is here but not part of the pushed history. That is why the two
    // get different wording.
    if (summary.find("(fetch first)") != std::string::npos)
        reason = remote_branch + " has commits that " + t.local + " does not have. Pull them, then push again.";
    else if (summary.find("(non-fast-forward)") != std::string::npos)
        reason = t.local + " is behind " + remote_branch + ". Pull, then push again.";
    else if (summary.starts_with("[remote rejected]"))
        reason = "The remote refused the push to " + remote_branch + summary_reason(summary) + ".";
    else
        reason = "The push to " + remote_branch + " was rejected" + summary_reason(summary) + ".";
    return Error(detail).context(reason);
}

// The commit our remote-tracking ref of the target's branch points at, or none.
std::optional<std::string> tracking_tip(git_repository* repo, const PushTarget& t) {
    git_oid id;
    const int rc =
        git_reference_name_to_id(&id, repo, ("refs/remotes/" + t.remote + "/" + t.remote_branch).c_str());
    // A ref that does not exist is an expected answer, so no error is left behind for whoever
    // reports next.
    git_error_clear();
    if (rc < 0) return std::nullopt;
    return oid_hex(&id);
}

// An existing upstream wins over publishing, and an error while reading it stops here instead of
// falling through to publish_target. Pushing and asking about a forced push both resolve through
// this, so for the same repository state they name the same destination.
Result<PushTarget> current_push_target(git_repository* repo) {
    auto upstream = upstream_target(repo);
    if (!upstream) return std::unexpected(upstream.error());
    if (*upstream) return **upstream;
    return publish_target(repo);
}

// A forced push is git's own --force-with-lease: git checks on the remote side that the branch
// still is where the lease says (our remote-tracking ref unless the caller names the commit), so
// unseen commits are never overwritten.
Status push_with_git(git_repository* repo, const std::string& repo_path, const PushTarget& t, bool force,
                     const RunControl& control, const std::optional<std::string>& lease) {
    std::vector<std::string> args = {"push", "--progress", "--porcelain"};
    if (force) {
        // With neither a lease nor a tracking ref the expected value is empty, as in
        // "--force-with-lease=refs/heads/feature:". git then accepts the push only if the branch
        // does not exist on the remote yet.
        const std::string expected = lease ? *lease : tracking_tip(repo, t).value_or("");
        args.push_back("--force-with-lease=refs/heads/" + t.remote_branch + ":" + expected);
    }
    // After --end-of-options a remote name that starts with a dash cannot be read as an option.
    // Both sides are spelled out in full, so a tag with the branch's name causes no ambiguity and
    // the user's push.default plays no part.
    args.insert(args.end(), {"--end-of-options", t.remote, "refs/heads/" + t.local + ":refs/heads/" + t.remote_branch});
    auto out = run_git(repo_path, args, {}, control, REMOTE_IDLE_TIMEOUT);
    if (!out) return std::unexpected(run_failure(out.error(), "run git push"));
    if (out->exit_code == 0) return {};
    // "stale info" is git's summary for a lease that does not hold. Other refusals, and pushes
    // without force, go on to push_failure.
    if (auto rejected = rejected_ref(*out); force && rejected && rejected->summary.find("stale info") != std::string::npos) {
        // A lease older than our remote-tracking ref: a fetch since the question showed the
        // remote branch somewhere else.
        if (lease && *lease != tracking_tip(repo, t).value_or(""))
            return fail("the remote branch " + t.remote + "/" + t.remote_branch +
                        " changed after the force push was asked for; nothing was pushed");
        return fail("the remote branch " + t.remote + "/" + t.remote_branch +
                    " has commits that were not fetched; fetch before force pushing");
    }
    return std::unexpected(push_failure(t, *out, repo_path));
}

} // namespace

Result<std::vector<std::string>> list_remotes(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    return remote_names(repo->get());
}

// Remotes are fetched one after another, so those before a failing one keep what they received.
// With no remotes configured this succeeds without running git.
Status fetch_all_remotes(const std::string& repo_path, const RunControl& control) {
    auto names = list_remotes(repo_path);
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        // No refspec is passed, so each remote's own configured refspecs decide which refs are
        // updated.
        auto out = run_git(repo_path, {"fetch", "--progress", "--end-of-options", name}, {}, control,
                           REMOTE_IDLE_TIMEOUT);
        if (!out) return std::unexpected(run_failure(out.error(), "fetch remote " + name));
        if (out->exit_code != 0) {
            const std::string err = without_hints(trimmed_stderr(*out));
            if (auto reason = remote_failure(err, name, repo_path)) return std::unexpected(std::move(*reason));
            return std::unexpected(Error(err.empty() ? "git fetch failed" : err).context("fetch remote " + name));
        }
    }
    return {};
}

// `lease` has an effect only together with `force`; push_with_git does not look at it otherwise.
Status push_current_branch(const std::string& repo_path, bool force, const RunControl& control,
                           const std::optional<std::string>& lease) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // A rebase that waits has HEAD detached from the branch it rewrites.
    if (auto refused = refusal_while_waiting(repo->get(), Asked::Push))
        return std::unexpected(std::move(*refused));
    auto found = current_push_target(repo->get());
    if (!found) return std::unexpected(found.error());
    const PushTarget target = std::move(*found);
    if (auto ok = push_with_git(repo->get(), repo_path, target, force, control, lease); !ok) return ok;
    // From here on the commits are already on the remote. An error below means that the upstream
    // could not be set, not that the push failed.
    if (target.publish) {
        git_reference* raw_branch = nullptr;
        int rc = git_branch_lookup(&raw_branch, repo->get(), target.local.c_str(), GIT_BRANCH_LOCAL);
        ReferencePtr branch(raw_branch);
        if (rc < 0) return git_fail(rc);
        // This looks "origin/feature" up as an existing branch, so it has to come after the push,
        // through which git creates that tracking ref.
        rc = git_branch_set_upstream(branch.get(), (target.remote + "/" + target.remote_branch).c_str());
        if (rc < 0) return git_fail(rc);
    }
    return {};
}

Result<ForcePushTarget> force_push_target(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto target = current_push_target(repo->get());
    if (!target) return std::unexpected(target.error());
    ForcePushTarget out;
    out.local_branch = target->local;
    out.remote = target->remote;
    out.remote_branch = target->remote_branch;
    out.remote_tip = tracking_tip(repo->get(), *target);
    // Without a tracking ref nothing is known about the remote branch. `leaving` stays 0, which
    // here means "not known"; callers tell the cases apart by the missing remote_tip.
    if (!out.remote_tip) return out;
    auto head = head_commit(repo->get());
    if (!head) return std::unexpected(head.error());
    git_oid tip;
    if (const int rc = git_oid_fromstr(&tip, out.remote_tip->c_str()); rc < 0) return git_fail(rc);
    // Seen from HEAD, "behind" counts the commits that the remote tip has and HEAD lacks. With
    // A-B-C on the remote and a rewritten A-D here, B and C would be lost, so `leaving` is 2.
    auto counts = count_ahead_behind(repo->get(), *git_commit_id(head->get()), tip);
    if (!counts) return std::unexpected(counts.error());
    out.leaving = counts->behind;
    return out;
}

Status delete_remote_branch(const std::string& repo_path, const std::string& remote, const std::string& branch,
                            const RunControl& control, const std::optional<std::string>& expected_tip) {
    std::vector<std::string> args = {"push", "--progress", "--porcelain"};
    // The lease makes the remote compare its branch with the commit the user agreed to lose:
    // a commit pushed there since our last fetch is not thrown away unseen.
    if (expected_tip) args.push_back("--force-with-lease=refs/heads/" + branch + ":" + *expected_tip);
    // An empty source side asks for deletion: ":refs/heads/old" removes "old" on the remote.
    args.insert(args.end(), {"--end-of-options", remote, ":refs/heads/" + branch});
    auto out = run_git(repo_path, args, {}, control, REMOTE_IDLE_TIMEOUT);
    if (!out) return std::unexpected(run_failure(out.error(), "delete remote branch " + remote + "/" + branch));
    if (out->exit_code != 0) {
        // git's "(stale info)": the remote's branch is not the tip the user agreed to lose.
        if (expected_tip && combined_output(*out).find("(stale info)") != std::string::npos)
            return fail(remote + "/" + branch + " has commits on " + remote +
                        " that were not fetched yet; it was not deleted. Fetch to see them.");
        // A stale lease also arrives as a refused ref, so it has to be recognised above, before
        // this general wording can claim it.
        const auto rejected = rejected_ref(*out);
        const std::string detail = push_detail(*out, rejected);
        if (rejected)
            return std::unexpected(Error(detail).context("The remote refused to delete " + remote + "/" + branch +
                                                         summary_reason(rejected->summary) + "."));
        // Reached when no ref was refused, so the remote may never have got as far as judging the
        // deletion.
        if (auto reason = remote_failure(detail, remote, repo_path))
            return std::unexpected(std::move(*reason));
        return std::unexpected(Error(detail.empty() ? "git push failed" : "git push failed: " + detail)
                                   .context("delete remote branch " + remote + "/" + branch));
    }
    // git drops the remote-tracking ref only through the remote's fetch refspec; without one
    // the ref would stay behind.
    auto repo = open_repository(repo_path);
    // The remote branch is gone by now. Trouble with the local clean-up, here or below, is
    // therefore not reported as a failed deletion.
    if (!repo) return {};
    git_reference* raw_ref = nullptr;
    // When git has already dropped the ref, this lookup finds nothing; that is expected, and the
    // error it leaves is cleared below.
    if (git_reference_lookup(&raw_ref, repo->get(), ("refs/remotes/" + remote + "/" + branch).c_str()) == 0) {
        ReferencePtr ref(raw_ref);
        git_reference_delete(ref.get());
    }
    git_error_clear();
    return {};
}

} // namespace nubex::git
