/*
 * Links a clone to its GitHub repository and brings its current branch and its remote together.
 * Parsing turns a remote's URL into owner and name, with the current branch's upstream asked
 * first. A pull notes HEAD and the upstream's tip before git runs, then compares them with the
 * result to tell whether the user's commits were rebased. The check for unpushed commits tries the
 * refs, then a process-wide cache guarded by a mutex, and walks the history last. Syncing to a
 * pull request's head moves the files first and the branch second, and undoes finished steps when
 * a later one fails.
 */
#include "git/remote_repository.h"

#include "git/detail/changes_in_the_way.h"
#include "git/detail/commit_rules.h"
#include "git/detail/commit_table.h"
#include "git/detail/reach.h"
#include "git/detail/remote_failure.h"
#include "git/detail/replay_plan.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/waiting.h"
#include "git/detail/worktrees.h"
#include "git/remote.h"
#include "git/repository.h"
#include "git/runner.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace nubex::git {

using namespace detail;

namespace {

constexpr const char* GITHUB_HOST = "github.com";

} // namespace

std::optional<GithubRemoteRepository> parse_github_remote_url(const std::string& url) {
    std::string s = trim(url);
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    const std::string host = GITHUB_HOST;
    const std::string prefixes[] = {"https://" + host + "/", "http://" + host + "/",
                                    "ssh://git@" + host + "/", "git@" + host + ":"};
    std::optional<std::string> rest;
    for (const auto& p : prefixes) {
        // A backward search that starts at position 0 can match only there, so this is a prefix
        // test.
        if (s.rfind(p, 0) == 0) {
            rest = s.substr(p.size());
            break;
        }
    }
    if (!rest) return std::nullopt;
    while (!rest->empty() && rest->back() == '/')
        rest->pop_back();
    // Trailing slashes are gone by now, so the suffix is found in "acme/tool.git/" as well.
    if (rest->ends_with(".git")) rest->resize(rest->size() - 4);
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the end so that the last piece is closed like the others. Empty pieces
    // are dropped: "acme//tool" still gives two, while "acme/tool/pulls" gives three and is
    // refused below.
    for (size_t i = 0; i <= rest->size(); ++i) {
        if (i == rest->size() || (*rest)[i] == '/') {
            if (i > start) pieces.push_back(rest->substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() != 2) return std::nullopt;
    return GithubRemoteRepository{pieces[0], pieces[1]};
}

Result<std::optional<GithubRemoteRepository>>
github_remote_repository(const std::string& repo_path) {
    using Out = std::optional<GithubRemoteRepository>;
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // Set when the upstream's remote has a URL that is not a GitHub one. "origin" then loses its
    // precedence and is reached only in its turn in the loop over all remotes, so an earlier
    // GitHub remote in the list wins over it.
    bool skip_origin = false;
    if (auto head = head_reference(repo->get()); head && git_reference_is_branch(head->get())) {
        auto shorthand = utf8_or_none(git_reference_shorthand(head->get()));
        git_reference* raw_local = nullptr;
        if (shorthand && *shorthand != "HEAD" &&
            git_branch_lookup(&raw_local, repo->get(), shorthand->c_str(), GIT_BRANCH_LOCAL) == 0) {
            ReferencePtr local(raw_local);
            git_reference* raw_up = nullptr;
            if (git_branch_upstream(&raw_up, local.get()) == 0) {
                ReferencePtr up(raw_up);
                const char* raw_name = nullptr;
                const int rc = git_branch_name(&raw_name, up.get());
                if (rc < 0) return git_fail(rc);
                auto name = utf8_or_none(raw_name);
                if (name && !name->empty()) {
                    if (auto url = remote_url(repo->get(), name->substr(0, name->find('/')))) {
                        if (auto parsed = parse_github_remote_url(*url)) return Out(parsed);
                        skip_origin = true;
                    }
                }
            }
        }
    }
    // The lookups above fail for ordinary reasons, such as a branch without an upstream, and those
    // must not colour a later error.
    git_error_clear();
    if (!skip_origin) {
        if (auto url = remote_url(repo->get(), "origin")) {
            if (auto parsed = parse_github_remote_url(*url)) return Out(parsed);
        }
    }
    auto names = remote_names(repo->get());
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        if (auto url = remote_url(repo->get(), name)) {
            if (auto parsed = parse_github_remote_url(*url)) return Out(parsed);
        }
    }
    // Having no GitHub remote is a valid answer, kept apart from the errors above.
    return Out();
}

namespace {

// Whether the user told git how a pull joins diverged histories (pull.rebase, pull.ff or the
// branch's own rebase setting). Without that, git refuses to pull diverged branches and asks
// on the command line, which nobody can answer here.
bool has_pull_strategy(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    // When the settings cannot be read the answer is "yes", here and below: pull then adds no
    // option of its own and leaves the decision to git.
    if (!repo) return true;
    const ConfigPtr config = config_snapshot_or_none(repo->get());
    if (!config) return true;
    std::vector<std::string> keys = {"pull.rebase", "pull.ff"};
    if (auto head = head_reference(repo->get()); head && git_reference_is_branch(head->get())) {
        if (auto name = utf8_or_none(git_reference_shorthand(head->get())))
            keys.push_back("branch." + *name + ".rebase");
    }
    // The presence of a key is enough, whatever its value: pull.rebase set to false is a choice
    // too.
    for (const auto& key : keys) {
        git_config_entry* raw_entry = nullptr;
        const int found = git_config_get_entry(&raw_entry, config.get(), key.c_str());
        ConfigEntryPtr entry(raw_entry);
        if (found == 0) return true;
        git_error_clear();
    }
    return false;
}

// The tip of the upstream of the branch HEAD is on, or none.
std::optional<git_oid> upstream_tip(git_repository* repo) {
    git_reference* raw_head = nullptr;
    git_reference* raw_up = nullptr;
    int rc = git_repository_head(&raw_head, repo);
    ReferencePtr head(raw_head);
    // On a detached HEAD there is no branch to have an upstream, so the result is none, as it is
    // when HEAD cannot be resolved.
    if (rc == 0 && git_reference_is_branch(head.get())) {
        rc = git_branch_upstream(&raw_up, head.get());
        ReferencePtr up(raw_up);
        if (rc == 0)
            if (const git_oid* target = git_reference_target(up.get())) return *target;
    }
    git_error_clear();
    return std::nullopt;
}

// The branch's own commits before a pull: those neither its upstream had nor the pull
// brings. Once the pull is done and they are no longer on the branch, git rebased them.
struct PullPlan {
    // HEAD's commit before the pull, from which the user's own commits are reached.
    git_oid head{};
    // The upstream's tip before the pull, or none when the branch had no upstream.
    std::optional<git_oid> upstream;
};

// The remote the current branch pulls from (its branch.<name>.remote); empty when it has none.
std::string pull_remote(const std::string& repo_path) {
    // Serves only to name the remote when a failed pull is explained, so trouble in here yields an
    // empty name and not a second error.
    auto repo = open_repository(repo_path);
    if (!repo) return {};
    const std::string branch = head_branch_name(repo->get());
    ConfigPtr config = config_snapshot_or_none(repo->get());
    Buf remote;
    if (branch.empty() || !config ||
        git_config_get_string_buf(remote.get(), config.get(),
                                  ("branch." + branch + ".remote").c_str()) < 0) {
        git_error_clear();
        return {};
    }
    return remote.str();
}

// Has to run before git does, because the pull may move both HEAD and the upstream's tracking ref.
// Gives none when HEAD has no commit, as there is then nothing that could be rebased.
std::optional<PullPlan> pull_plan(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::nullopt;
    CommitPtr head = head_commit_or_none(repo->get());
    if (!head) return std::nullopt;
    return PullPlan{*git_commit_id(head.get()), upstream_tip(repo->get())};
}

// Judges by the history alone, not by git's output or settings. Say the user's X sits on A and the
// upstream moves from A to B. After a rebase HEAD is a copy of X on top of B, X itself is not in
// its history, and a summary is made. After a merge X is a parent of HEAD, and the result is none.
std::optional<ReplaySummary> pull_rebase_summary(const std::string& repo_path, const PullPlan& before) {
    auto repo = open_repository(repo_path);
    // Any other state means that an operation is still under way, so the branch is not in its
    // final shape.
    if (!repo || git_repository_state(repo->get()) != GIT_REPOSITORY_STATE_NONE) return std::nullopt;
    const std::optional<git_oid> upstream = upstream_tip(repo->get());
    CommitPtr head = head_commit_or_none(repo->get());
    if (!upstream || !head) return std::nullopt;
    ReplayPlan plan;
    std::vector<git_oid> hidden{*upstream};
    // The old tip is hidden as well because the upstream may have been rewritten: commits it
    // dropped are not reachable from the new tip and would otherwise pass for the user's own.
    if (before.upstream) hidden.push_back(*before.upstream);
    auto own = commits_between(repo->get(), before.head, hidden);
    if (!own || own->empty()) {
        git_error_clear();
        return std::nullopt;
    }
    // A merge or a fast-forward keeps them.
    const git_oid* now = git_commit_id(head.get());
    // A commit does not count as its own descendant in libgit2, so an unmoved HEAD needs the
    // separate equality test.
    if (git_oid_equal(now, &before.head) || git_graph_descendant_of(repo->get(), now, &before.head) == 1)
        return std::nullopt;
    git_error_clear();
    plan.commits = std::move(*own);
    plan.branch = head_branch_name(repo->get());
    // The new upstream tip fills two roles: as an id it is the base of the replayed commits, and
    // as a label below it names what they were put onto.
    plan.base = *upstream;
    plan.original_head = before.head;
    plan.onto = commit_label(repo->get(), *upstream, plan.branch);
    return summarize_replay(repo->get(), plan);
}

} // namespace

// A summary comes back only when the pull rebased commits of the user's. A merge, a fast-forward
// or a pull that brought nothing succeeds with an empty optional.
Result<std::optional<ReplaySummary>> pull(const std::string& repo_path, const RunControl& control) {
    // Refused before anything is fetched for it.
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        if (auto refused = refusal_while_waiting(repo->get(), Asked::Pull))
            return std::unexpected(std::move(*refused));
    }
    std::vector<std::string> args = {"pull", "--progress"};
    // Git's long-standing default: merge when the histories diverged.
    if (!has_pull_strategy(repo_path)) args.emplace_back("--no-rebase");
    const std::optional<PullPlan> before = pull_plan(repo_path);
    auto run = detail::run_committing_git(repo_path, args, {}, control, REMOTE_IDLE_TIMEOUT);
    if (!run) return std::unexpected(run_failure(run.error(), "run git pull"));
    const GitOutput* out = &run->output;
    if (out->exit_code == 0) {
        // Without the state from before there is nothing to compare with, so the pull simply
        // counts as done.
        if (!before) return std::optional<ReplaySummary>();
        return pull_rebase_summary(repo_path, *before);
    }
    // The merge or rebase of the pull made its commits under the repository's rules.
    if (auto repo = open_repository(repo_path))
        if (auto rule = detail::commit_rule_failure(repo->get(), *run))
            return std::unexpected(std::move(*rule));
    // git reports merge conflicts on standard output and fetch trouble on standard error, so the
    // combined text is searched. Each explainer is asked in turn and the first with an answer ends
    // the pull; what none of them recognises is passed on in git's words, without its hints.
    const std::string said = combined_output(*out);
    if (auto refusal = detail::refusal_in_git_output(repo_path, "Pulling", said))
        return std::unexpected(std::move(*refusal));
    if (auto reason = detail::remote_failure(said, pull_remote(repo_path), repo_path))
        return std::unexpected(std::move(*reason));
    return fail("git pull failed: " + without_hints(said));
}

namespace {

// The last answer for each repository, with what decided it: HEAD's commit and the tips it was
// compared with. Commits never change, so the same ones give the same answer without a walk.
class UnpushedAnswers {
public:
    // An entry with another key counts as no answer. It stays in place until keep() replaces it
    // with the result for the new tips.
    std::optional<bool> find(const std::string& repo, const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = answers_.find(repo);
        if (it == answers_.end() || it->second.first != key) return std::nullopt;
        return it->second.second;
    }
    void keep(const std::string& repo, std::string key, bool answer) {
        std::lock_guard lock(mutex_);
        // Bounds the cache to 64 repositories: a 65th empties it first, which costs no more than
        // fresh walks. A new answer for a repository already in it replaces the old one and drops
        // nothing else.
        if (answers_.size() >= 64 && !answers_.contains(repo)) answers_.clear();
        answers_[repo] = {std::move(key), answer};
    }

private:
    // Guards answers_, which all callers in the process share.
    std::mutex mutex_;
    // Maps a repository's common directory to the key of its last question and the answer.
    std::map<std::string, std::pair<std::string, bool>> answers_;
};

// Created on first use. C++ guarantees that a function's static is initialised once even when
// several threads arrive together.
UnpushedAnswers& unpushed_answers() {
    static UnpushedAnswers answers;
    return answers;
}

} // namespace

Result<bool> has_unpushed_commits(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_reference(repo->get());
    // Without a branch under HEAD there is nothing to push, so the answer is "no" and not an
    // error.
    if (!head || !git_reference_is_branch(head->get())) return false;
    auto shorthand = utf8_or_none(git_reference_shorthand(head->get()));
    git_reference* raw_local = nullptr;
    if (!shorthand ||
        git_branch_lookup(&raw_local, repo->get(), shorthand->c_str(), GIT_BRANCH_LOCAL) < 0) {
        git_error_clear();
        return false;
    }
    ReferencePtr local(raw_local);
    const git_oid* tip = git_reference_target(local.get());
    if (!tip) return false;
    // With an upstream: unpushed when the tip is not in the upstream's history (ahead of it).
    // Without one: unpushed unless some remote branch already holds the tip.
    std::vector<git_oid> remote_tips;
    bool with_upstream = false;
    git_reference* raw_up = nullptr;
    if (git_branch_upstream(&raw_up, local.get()) == 0) {
        ReferencePtr up(raw_up);
        if (const git_oid* up_tip = git_reference_target(up.get())) {
            remote_tips.push_back(*up_tip);
            with_upstream = true;
        }
    }
    git_error_clear();
    if (!with_upstream) {
        auto walked =
            detail::for_each_branch(repo->get(), GIT_BRANCH_REMOTE, [&](const detail::BranchVisit& b) {
                // A symbolic ref such as "origin/HEAD" has no commit id of its own and is passed
                // over; the branch it names is visited in its own right.
                if (const git_oid* remote_tip = git_reference_target(b.ref)) remote_tips.push_back(*remote_tip);
                return detail::Visit::Continue;
            });
        if (!walked) return std::unexpected(walked.error());
    }
    // The cheap answers come first. A tip equal to a remote tip is already pushed, and when there
    // are no remote tips at all nothing can hold it, so neither case needs the cache or a walk.
    for (const git_oid& remote_tip : remote_tips)
        if (git_oid_equal(&remote_tip, tip)) return false;
    if (remote_tips.empty()) return true;

    // Sorted so that the same set of tips gives the same key whatever order the branches were
    // visited in.
    std::sort(remote_tips.begin(), remote_tips.end(),
              [](const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; });
    // The key is made of raw ids: 20 bytes for the tip, one letter, then 20 bytes for each remote
    // tip, so two remote tips make 61 bytes. The fixed widths keep neighbouring ids from running
    // together, and the letter keeps the answers with and without an upstream apart.
    std::string key(reinterpret_cast<const char*>(tip->id), GIT_OID_RAWSZ);
    key += with_upstream ? 'u' : 'r';
    for (const git_oid& remote_tip : remote_tips) key.append(reinterpret_cast<const char*>(remote_tip.id), GIT_OID_RAWSZ);
    // All work trees of a repository share this directory and therefore one cache entry. Work
    // trees on different commits replace each other's answer, but the key keeps one from getting
    // the other's.
    const std::string repo_key = git_repository_commondir(repo->get());
    if (auto known = unpushed_answers().find(repo_key, key)) return *known;

    auto on_a_remote = with_commit_graph(repo->get(), [&](std::optional<CommitGraph> graph) {
        Reachability reach(repo->get(), std::move(graph));
        return reach.reachable_from_any(*tip, remote_tips);
    });
    // A failed walk is not cached, so the next call tries again.
    if (!on_a_remote) return std::unexpected(on_a_remote.error());
    // The walk tells whether a remote has the tip; what is kept and returned is the opposite.
    unpushed_answers().keep(repo_key, std::move(key), !*on_a_remote);
    return !*on_a_remote;
}

// Fast-forwards the checked-out branch to `head_sha`. Until the checks have passed (clean tree,
// expected branch, known commit, fast-forward), the fetch is the only step that changes anything.
// After that the files, the branch and HEAD are written in that order.
Status sync_branch_to_pr_head(const std::string& repo_path, const std::string& branch_name,
                              const std::string& head_sha, const RunControl& control) {
    const std::string branch = trim(branch_name);
    if (branch.empty()) return fail("branch name is empty");
    const std::string sha = trim(head_sha);
    if (sha.empty()) return fail("target head sha is empty");
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        auto changed = has_worktree_changes(repo->get(), "read worktree status");
        if (!changed) return std::unexpected(changed.error());
        if (*changed) return fail("local changes detected");
        // Moving the branch would move another work tree's checkout too.
        if (auto in_use = detail::branch_in_use_elsewhere(repo->get(), "refs/heads/" + branch))
            return std::unexpected(std::move(*in_use));
    }
    if (auto fetched = fetch_all_remotes(repo_path, control); !fetched) return fetched;

    // Opened anew after the fetch, so HEAD is read as it stands now; the user may have switched
    // branches while the network was busy.
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_reference(repo->get());
    if (!head) return wrap(head.error(), "read HEAD reference");
    if (!git_reference_is_branch(head->get())) return fail("current HEAD is detached");
    const std::string current = utf8_or_none(git_reference_shorthand(head->get())).value_or("HEAD");
    // The files are moved along with the branch, which is right only for the branch that is
    // checked out.
    if (current != branch)
        return fail("current branch " + current + " does not match expected branch " + branch);
    const git_oid* current_target = git_reference_target(head->get());
    if (!current_target) return fail("read HEAD target");
    git_oid target;
    int rc = git_oid_fromstrn(&target, sha.c_str(), sha.size());
    // libgit2 also parses a shortened id and fills the rest with zeros, so the length is checked
    // too: "abc123" parses but is refused here.
    if (rc < 0 || sha.size() != GIT_OID_HEXSZ) {
        // Parsing a short id succeeds and leaves no error, so one is set for git_fail to report.
        if (rc >= 0) git_error_set_str(GIT_ERROR_INVALID, "object id is not 40 hexadecimal digits");
        return git_fail(rc < 0 ? rc : -1, "parse target pull request head sha");
    }
    // Not only a shortcut: a commit is not its own descendant, so without this an up-to-date
    // branch would be refused below as no fast-forward.
    if (git_oid_equal(current_target, &target)) return {};
    // The fetch brings only what the configured remotes offer. A head that lives in a repository
    // none of them points to ends here, unless its commit was already present.
    auto commit = lookup_commit(repo->get(), &target);
    if (!commit) return wrap(commit.error(), "find target commit " + sha + " after fetch");
    // A result of 1 means that the target's history contains the current commit, so no commit is
    // lost by moving. A branch with commits of its own gives 0.
    rc = git_graph_descendant_of(repo->get(), &target, current_target);
    if (rc < 0) return git_fail(rc, "compare current branch and target pull request head");
    if (rc == 0)
        return fail("target pull request head is not a fast-forward from the current branch");

    // The files first, safely (ignored files included): if anything local stands in the way,
    // nothing has moved yet.
    if (auto checked_out = detail::checkout_naming_changes(
            repo->get(), reinterpret_cast<git_object*>(commit->get()),
            "Updating " + branch + " to the pull request's head",
            "checkout synced pull request head", GIT_CHECKOUT_DONT_OVERWRITE_IGNORED);
        !checked_out)
        return checked_out;
    // A later step that fails puts back what the earlier ones wrote: the files, then the branch.
    const git_oid before = *current_target;
    // The outcome of the checkout is ignored, since the caller reports the step that failed first.
    const auto put_back_files = [&] {
        if (auto original = lookup_commit(repo->get(), &before))
            (void)detail::checkout_naming_changes(
                repo->get(), reinterpret_cast<git_object*>(original->get()), "Updating " + branch);
        git_error_clear();
    };
    git_reference* raw_local = nullptr;
    rc = git_branch_lookup(&raw_local, repo->get(), branch.c_str(), GIT_BRANCH_LOCAL);
    ReferencePtr local(raw_local);
    if (rc < 0) {
        // The error is captured before the files go back: put_back_files calls libgit2 again and
        // clears its last error, which would lose the reason.
        auto failed = git_fail(rc, "find local branch " + branch);
        put_back_files();
        return failed;
    }
    git_reference* raw_moved = nullptr;
    // libgit2 writes the new target only while the branch still holds the commit that `local` was
    // read with, so a move by another process makes this fail instead of being overwritten. The
    // text goes into the reflog.
    rc = git_reference_set_target(&raw_moved, local.get(), &target, "nubex: sync to PR head");
    ReferencePtr moved(raw_moved);
    if (rc < 0) {
        auto failed = git_fail(rc, "advance local branch to pull request head");
        put_back_files();
        return failed;
    }
    rc = git_repository_set_head(repo->get(), ("refs/heads/" + branch).c_str());
    if (rc < 0) {
        auto failed = git_fail(rc, "point HEAD at synced local branch");
        git_reference* raw_back = nullptr;
        // Undone through `moved`, which carries the new commit. `local` still holds the old one,
        // so libgit2's comparison with the ref on disk would fail through it.
        git_reference_set_target(&raw_back, moved.get(), &before, "nubex: sync to PR head undone");
        ReferencePtr back(raw_back);
        put_back_files();
        return failed;
    }
    return {};
}

} // namespace nubex::git
