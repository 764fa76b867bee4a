#include "git/merge.h"

#include "core/text_case.h"
#include "git/detail/changes_in_the_way.h"
#include "git/detail/commit_rules.h"
#include "git/detail/git_work_tree.h"
#include "git/detail/local_failure.h"
#include "git/detail/replay_plan.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/waiting.h"
#include "git/detail/worktrees.h"
#include "git/error.h"
#include "git/repository.h"
#include "git/runner.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace nubex::git {

using namespace detail;

namespace {

constexpr const char* CONTINUING = "Continuing the rebase";

bool in_rebase_state(int state) {
    return state == GIT_REPOSITORY_STATE_REBASE || state == GIT_REPOSITORY_STATE_REBASE_INTERACTIVE ||
           state == GIT_REPOSITORY_STATE_REBASE_MERGE;
}

git_checkout_options checkout_options(unsigned strategy) {
    git_checkout_options opts;
    git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
    opts.checkout_strategy = strategy;
    return opts;
}

// What to say when libgit2 refused, with `refused`, a merge whose result is `merged` (made in
// memory; null when it could not be made) before writing anything: the local changes it would
// overwrite, named; libgit2's error when none stands in the way.
Error refusal_naming_changes(git_repository* repo, Error refused, git_index* merged,
                             const std::string& action) {
    if (!merged) return refused;
    auto in_the_way = changes_in_the_way_of(repo, merged);
    git_error_clear();
    if (!in_the_way || in_the_way->empty()) return refused;
    return overwrite_refusal(action, *in_the_way);
}

Status fast_forward(git_repository* repo, git_commit* target, const std::string& action) {
    auto head = head_reference(repo);
    if (!head) return std::unexpected(head.error());
    const char* raw_name = git_reference_name(head->get());
    auto name = utf8_or_none(raw_name);
    if (!name) return fail("invalid HEAD");
    auto original = head_commit(repo);
    if (!original) return std::unexpected(original.error());
    // The files first, safely: edits the merge would overwrite stop it before any ref moves.
    if (auto moved = checkout_naming_changes(repo, reinterpret_cast<git_object*>(target), action);
        !moved)
        return moved;
    // A ref that then cannot move puts the files back: the branch still names the old commit.
    const auto put_back = [&](int rc) {
        auto failed = git_fail(rc);
        (void)checkout_naming_changes(repo, reinterpret_cast<git_object*>(original->get()), action);
        git_error_clear();
        return failed;
    };
    git_reference* raw_ref = nullptr;
    int rc = git_reference_lookup(&raw_ref, repo, name->c_str());
    ReferencePtr ref(raw_ref);
    if (rc < 0) return put_back(rc);
    git_reference* raw_moved = nullptr;
    rc = git_reference_set_target(&raw_moved, ref.get(), git_commit_id(target), "Fast-Forward");
    ReferencePtr moved(raw_moved);
    if (rc < 0) return put_back(rc);
    rc = git_repository_set_head(repo, git_reference_name(moved.get()));
    if (rc < 0) return git_fail(rc);
    return {};
}

// The rebase's step `current` back to not started, on disk where the next opening reads it:
// libgit2 counts a step as begun before it checks that the step can be applied, and the next
// continue would then commit an unapplied step as "already applied", dropping its changes.
void rewind_rebase_step(git_repository* repo, size_t current) {
    const std::filesystem::path msgnum =
        std::filesystem::path(git_repository_path(repo)) / "rebase-merge" / "msgnum";
    std::error_code ec;
    if (current == 0) {
        std::filesystem::remove(msgnum, ec);
        std::filesystem::remove(msgnum.parent_path() / "current", ec);
        return;
    }
    std::ofstream out(msgnum, std::ios::binary | std::ios::trunc);
    out << current << '\n';
}

// What to say when libgit2 refused to apply the rebase's current step, with `refused`, because
// local changes stand in the way: those files, named. Nothing was written; the step is left to
// be applied again.
Error rebase_step_refusal(git_rebase* rebase, git_repository* repo, Error refused,
                          const std::string& action) {
    const size_t current = git_rebase_operation_current(rebase);
    const git_rebase_operation* op = current == GIT_REBASE_NO_OPERATION
                                         ? nullptr
                                         : git_rebase_operation_byindex(rebase, current);
    if (!op) return refused;
    rewind_rebase_step(repo, current);
    auto picked = lookup_commit(repo, &op->id);
    auto head = head_commit(repo);
    if (!picked || !head) {
        git_error_clear();
        return refused;
    }
    git_index* raw_merged = nullptr;
    const git_merge_options merge_opts = git_like_merge_options();
    const int rc = git_cherrypick_commit(&raw_merged, repo, picked->get(), head->get(), 0, &merge_opts);
    IndexPtr merged(raw_merged);
    git_error_clear();
    return refusal_naming_changes(repo, std::move(refused), rc == 0 ? merged.get() : nullptr,
                                  action);
}

// `action` says what goes on with the rebase ("Continuing the rebase") in a refusal over local
// changes.
Status drive_rebase(git_rebase* rebase, git_repository* repo, const git_signature* sig,
                    const std::string& action) {
    for (;;) {
        git_rebase_operation* op = nullptr;
        const int rc = git_rebase_next(&op, rebase);
        if (rc == GIT_ITEROVER) {
            git_error_clear();
            int frc = git_rebase_finish(rebase, sig);
            if (frc < 0) return git_fail(frc);
            git_checkout_options opts = checkout_options(GIT_CHECKOUT_SAFE);
            frc = git_checkout_head(repo, &opts);
            if (frc < 0) return git_fail(frc);
            return {};
        }
        if (rc < 0) {
            Error e = last_error(rc);
            // Refused before anything was written, with a conflict's code: files in the way.
            if (rc == GIT_ECONFLICT && !index_has_conflicts(repo))
                return std::unexpected(rebase_step_refusal(rebase, repo, std::move(e), action));
            if (is_conflict_error(repo, e)) return fail("rebase has conflicts");
            // Any other failure stops the rebase where it stands, as git's does: aborting here
            // would throw away the commits already rewritten and what the user resolved.
            return std::unexpected(std::move(e));
        }
        auto outcome = commit_rebase_operation(rebase, repo, sig);
        if (!outcome) return std::unexpected(outcome.error());
        if (*outcome == RebaseStepOutcome::Conflicts) return fail("rebase has conflicts");
    }
}

// The index and work tree back to `commit`, as git reset --hard leaves them, while the
// in-progress rebase stays: libgit2's hard reset would also remove the rebase's state, which
// ends the rebase instead of skipping one of its steps.
Status reset_keeping_state(git_repository* repo, git_commit* commit) {
    git_tree* raw_tree = nullptr;
    int rc = git_commit_tree(&raw_tree, commit);
    TreePtr tree(raw_tree);
    if (rc < 0) return git_fail(rc);
    // Measured against the current index, so files the skipped step added go away too.
    git_checkout_options opts = checkout_options(GIT_CHECKOUT_FORCE);
    rc = git_checkout_tree(repo, reinterpret_cast<git_object*>(tree.get()), &opts);
    if (rc < 0) return git_fail(rc);
    auto index = repo_index(repo);
    if (!index) return std::unexpected(index.error());
    rc = git_index_read_tree(index->get(), tree.get());
    if (rc < 0) return git_fail(rc);
    rc = git_index_write(index->get());
    if (rc < 0) return git_fail(rc);
    return {};
}

// Every step of a rebase merges as git's own merges do.
git_rebase_options rebase_options() {
    git_rebase_options opts;
    git_rebase_options_init(&opts, GIT_REBASE_OPTIONS_VERSION);
    opts.merge_options = git_like_merge_options();
    opts.checkout_options.checkout_strategy |= GIT_LIKE_CONFLICT_FILES;
    // git's name for the side a step is replayed onto; libgit2 would write the new base's id.
    opts.checkout_options.our_label = "HEAD";
    return opts;
}

Result<RebasePtr> open_rebase(git_repository* repo) {
    git_rebase* raw = nullptr;
    const git_rebase_options opts = rebase_options();
    const int rc = git_rebase_open(&raw, repo, &opts);
    RebasePtr rebase(raw);
    if (rc < 0) return git_fail(rc);
    return rebase;
}

namespace fs = std::filesystem;

// Whether libgit2 has made the commit of the rebase's step `id` already: a continue that
// committed it and then failed to start the next step (or to note the commit in its state).
// HEAD is then that commit, a replay of `id` with its author and message.
bool step_committed(git_repository* repo, const git_oid& id) {
    std::ifstream in(fs::path(git_repository_path(repo)) / "rebase-merge" / "rewritten");
    const std::string hex = oid_hex(&id);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(hex)) return true;
    auto step = lookup_commit(repo, &id);
    auto head = head_commit(repo);
    if (!step || !head) {
        git_error_clear();
        return false;
    }
    return is_replay_of(head->get(), step->get());
}

// The commit the rebase stands at while its own commit is still to be made: none between
// steps, at git's edit and break stops (git made the commit, or there is none), and once libgit2
// made it. `rebase` is libgit2's open rebase, null for one git runs.
std::optional<git_oid> pending_step(git_repository* repo, git_rebase* rebase) {
    if (rebase) {
        const size_t current = git_rebase_operation_current(rebase);
        if (current == GIT_REBASE_NO_OPERATION) return std::nullopt;
        const git_rebase_operation* op = git_rebase_operation_byindex(rebase, current);
        if (!op || step_committed(repo, op->id)) return std::nullopt;
        return op->id;
    }
    const fs::path state = fs::path(git_repository_path(repo)) / "rebase-merge";
    std::error_code ec;
    if (!fs::exists(state / "author-script", ec) || fs::exists(state / "amend", ec)) return std::nullopt;
    git_oid id;
    if (git_reference_name_to_id(&id, repo, "REBASE_HEAD") < 0) {
        git_error_clear();
        return std::nullopt;
    }
    // A step git could not start (local changes in the way) is put back first in its todo, to
    // be applied again: nothing of it is pending.
    std::ifstream todo(state / "git-rebase-todo");
    std::string line;
    while (std::getline(todo, line)) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        std::string action, next;
        words >> action >> next;
        git_object* raw = nullptr;
        const int rc = git_revparse_single(&raw, repo, next.c_str());
        ObjectPtr object(raw);
        if (rc == 0 && git_oid_equal(git_object_id(object.get()), &id)) return std::nullopt;
        git_error_clear();
        break;
    }
    return id;
}

// Whether the index, free of conflicts, records HEAD's tree: a commit made from it would change
// nothing.
bool index_matches_head(git_repository* repo) {
    auto index = repo_index(repo);
    auto head = head_commit(repo);
    if (!index || !head || git_index_has_conflicts(index->get())) {
        git_error_clear();
        return false;
    }
    git_oid tree;
    if (git_index_write_tree(&tree, index->get()) < 0) {
        git_error_clear();
        return false;
    }
    return git_oid_equal(&tree, git_commit_tree_id(head->get()));
}

// Refuses to go on from a commit the rebase stands at whose resolution leaves nothing to
// commit: going on would drop it without a word, where skipping it says so.
std::optional<Error> emptied_step_refusal(git_repository* repo, git_rebase* rebase) {
    auto pending = pending_step(repo, rebase);
    if (!pending || !index_matches_head(repo)) return std::nullopt;
    return nothing_left_error(repo, *pending);
}

// What the rebase whose plan was read before the last step did, once it is over; none while it
// goes on (stopped again) or when its plan could not be read.
Result<std::optional<ReplaySummary>> summary_if_finished(const std::string& repo_path,
                                                         const std::optional<ReplayPlan>& plan) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (in_rebase_state(git_repository_state(repo->get())) || !plan)
        return std::optional<ReplaySummary>();
    return std::optional<ReplaySummary>(summarize_replay(repo->get(), *plan));
}

// git's run of `option` ("--continue", "--skip") and, once the rebase is over, what it did; git
// stops an interactive rebase on the next commit left with nothing to commit, which is refused
// as continuing from it is.
Result<std::optional<ReplaySummary>> run_git_step(const std::string& repo_path, const std::string& option,
                                                  const std::string& label, const RunControl& control,
                                                  const std::optional<ReplayPlan>& plan) {
    if (auto ran = run_git_rebase(repo_path, option, label, control); !ran) {
        // git says it could not apply the commit both for a conflict and for one that is empty;
        // a refusal over local changes is said otherwise.
        auto repo = open_repository(repo_path);
        if (ran.error().message() == "rebase has conflicts" && repo &&
            in_rebase_state(git_repository_state(repo->get())))
            if (auto empty = emptied_step_refusal(repo->get(), nullptr)) return std::unexpected(std::move(*empty));
        return std::unexpected(ran.error());
    }
    return summary_if_finished(repo_path, plan);
}

// The rebase in progress as libgit2 goes on with it; none where git must write the work tree
// (git goes on with it) or libgit2 cannot open it.
Result<RebasePtr> libgit2_rebase(git_repository* repo) {
    if (work_tree_needs_git(repo)) return fail("the rebase is left to git");
    return open_rebase(repo);
}

// The failure of a committing git run that the repository's rules caused (a hook's refusal, a
// signature that could not be made); none for any other.
std::optional<Error> rule_failure(const std::string& repo_path, const CommittingRun& run) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::nullopt;
    return commit_rule_failure(repo->get(), run);
}

// Whether git makes the commits of a merge, rebase or cherry-pick here: git must write the work
// tree, or the repository's hooks or signing ask for git.
bool git_makes_commits(git_repository* repo) {
    return work_tree_needs_git(repo) || commits_need_git(repo);
}

// A rebase command run by git (`args` after "rebase"), its failure said as the rebases here say
// it: the local changes in the way named with `action`, a stop on conflicts, or git's words
// after `label`.
Status run_rebase_command(const std::string& repo_path, const std::vector<std::string>& args,
                          const std::string& action, const std::string& label,
                          const RunControl& control) {
    std::vector<std::string> command = {"rebase"};
    command.insert(command.end(), args.begin(), args.end());
    auto run = run_committing_git(repo_path, command,
                                  {{"GIT_EDITOR", ":"}, {"GIT_SEQUENCE_EDITOR", ":"}}, control);
    if (!run) return std::unexpected(run_failure(run.error(), "run git rebase " + args.front()));
    if (run->output.exit_code == 0) return {};
    if (auto rule = rule_failure(repo_path, *run)) return std::unexpected(std::move(*rule));
    const std::string combined = combined_output(run->output);
    if (auto local = local_failure(combined, repo_path)) return std::unexpected(std::move(*local));
    // Local changes in the way come first: git's refusal of the next step says "Could not
    // apply" too, and its refusal to go on over unstaged changes speaks of conflicts.
    if (auto refusal = refusal_in_git_output(repo_path, action, combined))
        return std::unexpected(std::move(*refusal));
    const std::string lower = text_case::to_lower_ascii(combined);
    for (const char* word : {"conflict", "could not apply", "resolve all conflicts", "unmerged"}) {
        if (lower.find(word) != std::string::npos) return fail("rebase has conflicts");
    }
    return fail(combined.empty() ? label + " failed" : label + " failed: " + without_hints(combined));
}

// A merge or a pick run by git, where git makes the commits: success, a refusal by the
// repository's rules, the stop on conflicts it left (`conflicts`, with MERGE_HEAD or
// CHERRY_PICK_HEAD and the conflicted files), the local changes in the way named with `action`, or
// git's words after `label`.
Status run_merging_command(const std::string& repo_path, const std::vector<std::string>& args,
                           const std::string& action, const std::string& label,
                           const std::string& conflicts) {
    auto run = run_committing_git(repo_path, args, {{"GIT_EDITOR", ":"}});
    if (!run) return std::unexpected(run_failure(run.error(), "run " + label));
    const GitOutput* out = &run->output;
    if (out->exit_code == 0) return {};
    // A hook that refused the commit leaves the merge or the pick waiting for it, conflicts
    // resolved: that is said, not taken for a stop on conflicts.
    if (auto rule = rule_failure(repo_path, *run)) return std::unexpected(std::move(*rule));
    // A disk that filled up may stop git after it wrote MERGE_HEAD: that is no stop on conflicts.
    if (auto local = local_failure(combined_output(*out), repo_path))
        return std::unexpected(std::move(*local));
    if (auto repo = open_repository(repo_path)) {
        const int state = git_repository_state(repo->get());
        if (state != GIT_REPOSITORY_STATE_NONE || index_has_conflicts(repo->get()))
            return fail(conflicts);
    }
    if (auto refusal = refusal_in_git_output(repo_path, action, combined_output(*out)))
        return std::unexpected(std::move(*refusal));
    return std::unexpected(git_run_failure(label, *out, repo_path));
}

} // namespace

bool is_nothing_left_error(const Error& error) {
    return error.has_kind(NOTHING_LEFT_KIND);
}

bool is_conflict_error(git_repository* repo, const Error& error) {
    const int code = libgit2_code(error);
    if (code == GIT_EUNMERGED || code == GIT_ECONFLICT || code == GIT_EMERGECONFLICT) return true;
    auto index = repo_index(repo);
    if (!index) {
        git_error_clear();
        return false;
    }
    return git_index_has_conflicts(index->get()) != 0;
}

Result<RebaseStepOutcome> commit_rebase_operation(git_rebase* rebase, git_repository* repo,
                                                  const git_signature* signature, const char* message) {
    if (auto index = repo_index(repo); index && git_index_has_conflicts(index->get())) {
        return RebaseStepOutcome::Conflicts;
    }
    git_error_clear();
    git_oid id;
    const int rc = git_rebase_commit(&id, rebase, nullptr, signature, nullptr, message);
    if (rc == 0) return RebaseStepOutcome::Committed;
    if (rc == GIT_EAPPLIED) {
        git_error_clear();
        return RebaseStepOutcome::AlreadyApplied;
    }
    Error e = last_error(rc);
    if (is_conflict_error(repo, e)) return RebaseStepOutcome::Conflicts;
    return std::unexpected(std::move(e));
}

Result<MergeOutcome> merge_branch(const std::string& repo_path, const BranchInfo& branch) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // libgit2's merge would also take the waiting operation's state away when it fails.
    if (auto refused = refusal_while_waiting(repo->get(), Asked::Merge))
        return std::unexpected(std::move(*refused));
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    git_oid id;
    int rc = git_reference_name_to_id(&id, repo->get(), branch.full_ref().c_str());
    if (rc < 0) return git_fail(rc, "resolve branch " + branch.name);
    auto their_commit = lookup_commit(repo->get(), &id);
    if (!their_commit) return std::unexpected(their_commit.error());
    // Made from the reference, not its id: the merge state then names the branch (MERGE_MSG
    // "Merge branch 'feature'") rather than a commit id.
    git_reference* raw_ref = nullptr;
    rc = git_reference_lookup(&raw_ref, repo->get(), branch.full_ref().c_str());
    ReferencePtr ref(raw_ref);
    if (rc < 0) return git_fail(rc, "resolve branch " + branch.name);
    git_annotated_commit* raw_annotated = nullptr;
    rc = git_annotated_commit_from_ref(&raw_annotated, repo->get(), ref.get());
    AnnotatedCommitPtr annotated(raw_annotated);
    if (rc < 0) return git_fail(rc);
    git_merge_analysis_t analysis;
    git_merge_preference_t preference;
    const git_annotated_commit* heads[1] = {annotated.get()};
    rc = git_merge_analysis(&analysis, &preference, repo->get(), heads, 1);
    if (rc < 0) return git_fail(rc);
    if (analysis & GIT_MERGE_ANALYSIS_UP_TO_DATE) return MergeOutcome::UpToDate;
    const std::string action = "Merging " + branch.name;
    if (analysis & GIT_MERGE_ANALYSIS_FASTFORWARD) {
        if (auto moved = fast_forward(repo->get(), their_commit->get(), action); !moved)
            return std::unexpected(moved.error());
        return MergeOutcome::FastForward;
    }
    if (!(analysis & GIT_MERGE_ANALYSIS_NORMAL)) return fail("unsupported merge analysis");
    if (git_makes_commits(repo->get())) {
        if (auto sig = default_signature(repo->get()); !sig) return std::unexpected(sig.error());
        repo->reset();
        const std::string message = "Merge branch '" + branch.name + "'";
        if (auto merged = run_merging_command(
                repo_path, {"merge", "--no-edit", "-m", message, "--end-of-options", branch.name},
                action, "git merge", "merge has conflicts");
            !merged)
            return std::unexpected(merged.error());
        return MergeOutcome::Merged;
    }

    const git_merge_options merge_opts = git_like_merge_options();
    git_checkout_options co = checkout_options(GIT_CHECKOUT_SAFE | GIT_CHECKOUT_ALLOW_CONFLICTS |
                                               GIT_LIKE_CONFLICT_FILES);
    // Conflict markers name the branch (">>>>>>> feature") where libgit2 would write its
    // full reference name.
    co.their_label = branch.name.c_str();
    rc = git_merge(repo->get(), heads, 1, &merge_opts, &co);
    if (rc == GIT_ECONFLICT) {
        // Refused before anything was written: local changes stand in the way.
        Error refused = last_error(rc);
        git_index* raw_merged = nullptr;
        const int merged_rc = git_merge_commits(&raw_merged, repo->get(), head->get(),
                                                their_commit->get(), &merge_opts);
        IndexPtr merged(raw_merged);
        git_error_clear();
        return std::unexpected(refusal_naming_changes(repo->get(), std::move(refused),
                                                      merged_rc == 0 ? merged.get() : nullptr, action));
    }
    if (rc < 0) return git_fail(rc);
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    if (git_index_has_conflicts(index->get())) return fail("merge has conflicts");
    git_oid tree_id;
    rc = git_index_write_tree(&tree_id, index->get());
    if (rc < 0) return git_fail(rc);
    auto tree = lookup_tree(repo->get(), &tree_id);
    if (!tree) return std::unexpected(tree.error());
    auto sig = default_signature(repo->get());
    if (!sig) return std::unexpected(sig.error());
    const git_commit* parents[2] = {head->get(), their_commit->get()};
    const std::string message = "Merge branch '" + branch.name + "'\n";
    git_oid commit_id;
    rc = git_commit_create(&commit_id, repo->get(), "HEAD", sig->get(), sig->get(), nullptr, message.c_str(),
                           tree->get(), 2, parents);
    if (rc < 0) return git_fail(rc);
    git_checkout_options safe = checkout_options(GIT_CHECKOUT_SAFE);
    rc = git_checkout_head(repo->get(), &safe);
    if (rc < 0) return git_fail(rc);
    rc = git_repository_state_cleanup(repo->get());
    if (rc < 0) return git_fail(rc);
    return MergeOutcome::Merged;
}

Status abort_merge(const std::string& repo_path, const RunControl& control) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (git_repository_state(repo->get()) != GIT_REPOSITORY_STATE_MERGE) return {};
    repo->reset();
    auto out = run_git(repo_path, {"merge", "--abort"}, {}, control);
    if (!out) return std::unexpected(run_failure(out.error(), "run git merge --abort"));
    if (out->exit_code == 0) return {};
    if (auto refusal =
            refusal_in_git_output(repo_path, "Aborting the merge", combined_output(*out)))
        return std::unexpected(std::move(*refusal));
    return std::unexpected(git_run_failure("git merge --abort", *out, repo_path));
}

Result<ReplaySummary> rebase_onto(const std::string& repo_path, const BranchInfo& branch) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (auto refused = refusal_while_waiting(repo->get(), Asked::Rebase))
        return std::unexpected(std::move(*refused));
    git_oid id;
    int rc = git_reference_name_to_id(&id, repo->get(), branch.full_ref().c_str());
    if (rc < 0) return git_fail(rc, "resolve branch " + branch.name);
    git_annotated_commit* raw_upstream = nullptr;
    rc = git_annotated_commit_lookup(&raw_upstream, repo->get(), &id);
    AnnotatedCommitPtr upstream(raw_upstream);
    if (rc < 0) return git_fail(rc);
    auto sig = default_signature(repo->get());
    if (!sig) return std::unexpected(sig.error());
    // The rebased branch moves when the rebase ends: never under another work tree's checkout.
    if (auto head = head_reference(repo->get()); head && git_reference_is_branch(head->get()))
        if (auto in_use = branch_in_use_elsewhere(repo->get(), git_reference_name(head->get())))
            return std::unexpected(std::move(*in_use));
    git_error_clear();
    ReplayPlan plan;
    plan.branch = head_branch_name(repo->get()); // read before the rebase detaches HEAD
    plan.onto = branch.name;
    plan.base = id;
    // A branch that holds the new base already, with no merge above it, is up to date, as git
    // says: nothing is replayed, so no commit is made again with a new id. Merges above the
    // base are what a rebase flattens, so such a branch is rebased.
    ReplaySummary up_to_date;
    up_to_date.branch = plan.branch;
    up_to_date.onto = plan.onto;
    up_to_date.up_to_date = up_to_date.history_kept = true;
    bool holds_base = false;
    if (CommitPtr head = head_commit_or_none(repo->get())) {
        const git_oid* at = git_commit_id(head.get());
        plan.original_head = *at;
        std::size_t ahead = 0, behind = 0;
        if (git_graph_ahead_behind(&ahead, &behind, repo->get(), at, &id) == 0 && behind == 0) {
            auto own = commits_between(repo->get(), *at, {id});
            holds_base = own && own->size() == ahead;
        }
    }
    git_error_clear();
    if (git_makes_commits(repo->get())) {
        // The commits git replays: those of HEAD that the branch lacks.
        if (CommitPtr head = head_commit_or_none(repo->get()))
            if (auto own = commits_between(repo->get(), *git_commit_id(head.get()), {id})) plan.commits = *own;
        git_error_clear();
        repo->reset();
        if (auto rebased = run_rebase_command(repo_path, {"--end-of-options", branch.full_ref()},
                                              "Rebasing onto " + branch.name, "rebase", {});
            !rebased)
            return std::unexpected(rebased.error());
        if (holds_base) return up_to_date;
        auto reopened = open_repository(repo_path);
        if (!reopened) return std::unexpected(reopened.error());
        return summarize_replay(reopened->get(), plan);
    }
    if (holds_base) {
        // git refuses over changes to tracked files all the same.
        if (auto refusal = changed_files_refusal(repo->get(), "Rebasing onto " + branch.name))
            return std::unexpected(std::move(*refusal));
        return up_to_date;
    }
    git_rebase* raw_rebase = nullptr;
    const git_rebase_options opts = rebase_options();
    rc = git_rebase_init(&raw_rebase, repo->get(), nullptr, upstream.get(), nullptr, &opts);
    RebasePtr rebase(raw_rebase);
    if (rc < 0) {
        // libgit2 refuses to start over any change to a tracked file ("unstaged changes exist in
        // workdir"); those files are named.
        const git_error* last = git_error_last();
        const bool refused = last && last->klass == GIT_ERROR_REBASE;
        Error error = last_error(rc);
        if (in_rebase_state(git_repository_state(repo->get())))
            return std::unexpected(std::move(error));
        const std::string action = "Rebasing onto " + branch.name;
        if (refused)
            if (auto refusal = changed_files_refusal(repo->get(), action))
                return std::unexpected(std::move(*refusal));
        // Its checkout of the branch refused: untracked files in the way, named by a dry run.
        if (rc == GIT_ECONFLICT)
            if (auto onto = lookup_commit(repo->get(), &id)) {
                auto named = checkout_naming_changes(
                    repo->get(), reinterpret_cast<const git_object*>(onto->get()), action, {},
                    GIT_CHECKOUT_DRY_RUN);
                if (!named && libgit2_code(named.error()) == 0)
                    return std::unexpected(std::move(named).error());
            }
        git_error_clear();
        return std::unexpected(std::move(error));
    }
    for (size_t i = 0; i < git_rebase_operation_entrycount(rebase.get()); ++i)
        if (const git_rebase_operation* op = git_rebase_operation_byindex(rebase.get(), i))
            plan.commits.push_back(op->id);
    if (auto driven = drive_rebase(rebase.get(), repo->get(), sig->get(), "Rebasing onto " + branch.name);
        !driven)
        return std::unexpected(driven.error());
    return summarize_replay(repo->get(), plan);
}

Result<std::optional<ReplaySummary>> continue_rebase(const std::string& repo_path, const RunControl& control,
                                                     const std::optional<std::string>& message) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (!in_rebase_state(git_repository_state(repo->get()))) return std::optional<ReplaySummary>();
    auto sig = default_signature(repo->get());
    if (!sig) return std::unexpected(sig.error());
    std::optional<ReplayPlan> plan = plan_of_rebase_in_progress(repo->get());
    auto rebase = libgit2_rebase(repo->get());
    // The commit the rebase stopped on is made with the new message: the summary knows it by
    // its author and date.
    if (plan && message)
        if (auto step = pending_step(repo->get(), rebase ? rebase->get() : nullptr))
            plan->reworded.push_back(*step);
    if (!rebase) {
        git_error_clear();
        // git would commit nothing for such a step and go on without it.
        if (!changed_files_refusal(repo->get(), CONTINUING, /*work_tree_only=*/true))
            if (auto empty = emptied_step_refusal(repo->get(), nullptr)) return std::unexpected(std::move(*empty));
        // git commits the stopped step with the text of rebase-merge/message (its editor is
        // told to change nothing), so the new message goes there.
        if (message) {
            const std::filesystem::path file =
                std::filesystem::path(git_repository_path(repo->get())) / "rebase-merge" / "message";
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) {
                std::string text = *message;
                if (!text.ends_with('\n')) text += '\n';
                errno = 0;
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << text;
                out.close();
                if (!out)
                    return std::unexpected(
                        file_system_error(errno ? errno : EIO, "write rebase message", file.string()));
            }
        }
        repo->reset();
        return run_git_step(repo_path, "--continue", "continue rebase", control, plan);
    }
    if (git_rebase_operation_current(rebase->get()) != GIT_REBASE_NO_OPERATION) {
        // Refused here, naming the changes never staged: libgit2 commits a rebase step only from
        // a work tree that matches the index, and would take them for conflicts.
        if (auto refusal = changed_files_refusal(repo->get(), CONTINUING, /*work_tree_only=*/true))
            return std::unexpected(std::move(*refusal));
        if (auto empty = emptied_step_refusal(repo->get(), rebase->get())) return std::unexpected(std::move(*empty));
        // A commit that fails leaves the rebase at this step with the resolution in the index
        // and work tree, to be continued again or aborted by the user.
        auto outcome = commit_rebase_operation(rebase->get(), repo->get(), sig->get(),
                                               message ? message->c_str() : nullptr);
        if (!outcome) return std::unexpected(outcome.error());
        if (*outcome == RebaseStepOutcome::Conflicts) return fail("rebase has conflicts");
    }
    if (auto driven = drive_rebase(rebase->get(), repo->get(), sig->get(), CONTINUING); !driven)
        return std::unexpected(driven.error());
    return summary_if_finished(repo_path, plan);
}

Result<std::optional<ReplaySummary>> skip_rebase(const std::string& repo_path, const RunControl& control) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (!in_rebase_state(git_repository_state(repo->get()))) return std::optional<ReplaySummary>();
    auto sig = default_signature(repo->get());
    if (!sig) return std::unexpected(sig.error());
    const std::optional<ReplayPlan> plan = plan_of_rebase_in_progress(repo->get());
    auto rebase = libgit2_rebase(repo->get());
    if (!rebase) {
        git_error_clear();
        repo->reset();
        return run_git_step(repo_path, "--skip", "skip rebase", control, plan);
    }
    if (git_rebase_operation_current(rebase->get()) != GIT_REBASE_NO_OPERATION) {
        auto head = head_commit(repo->get());
        if (!head) return wrap(head.error(), "read HEAD commit for rebase skip");
        if (auto reset = reset_keeping_state(repo->get(), head->get()); !reset) {
            return wrap(reset.error(), "reset conflicted rebase state before skip");
        }
    }
    if (auto driven = drive_rebase(rebase->get(), repo->get(), sig->get(), "Skipping the commit"); !driven)
        return std::unexpected(driven.error());
    return summary_if_finished(repo_path, plan);
}

Status abort_rebase(const std::string& repo_path, const RunControl& control) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (!in_rebase_state(git_repository_state(repo->get()))) return {};
    auto rebase = libgit2_rebase(repo->get());
    if (!rebase) {
        git_error_clear();
        repo->reset();
        return run_git_rebase(repo_path, "--abort", "abort rebase", control);
    }
    // libgit2 resets by force and would overwrite untracked files that the branch as it was
    // holds; git refuses to, and so does this.
    if (auto orig = lookup_commit(repo->get(), git_rebase_orig_head_id(rebase->get()))) {
        git_tree* raw_tree = nullptr;
        const int trc = git_commit_tree(&raw_tree, orig->get());
        TreePtr tree(raw_tree);
        if (trc == 0)
            if (auto untracked = untracked_files_in_the_way_of(repo->get(), tree.get());
                untracked && !untracked->empty())
                return std::unexpected(overwrite_refusal("Aborting the rebase", {{}, *untracked}));
    }
    git_error_clear();
    const int rc = git_rebase_abort(rebase->get());
    if (rc < 0) return git_fail(rc, "abort rebase");
    return {};
}

Status run_git_rebase(const std::string& repo_path, const std::string& option, const std::string& label,
                      const RunControl& control) {
    const std::string action = option == "--abort"  ? "Aborting the rebase"
                               : option == "--skip" ? "Skipping the commit"
                                                    : "Continuing the rebase";
    return run_rebase_command(repo_path, {option}, action, label, control);
}

Result<ReplaySummary> cherry_pick(const std::string& repo_path, const std::vector<std::string>& commits) {
    if (commits.empty()) return fail("no commits provided for cherry-pick");
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // libgit2's pick would also take the waiting operation's state away when it fails.
    if (auto refused = refusal_while_waiting(repo->get(), Asked::CherryPick))
        return std::unexpected(std::move(*refused));
    ReplaySummary summary;
    summary.kind = ReplaySummary::Kind::CherryPick;
    summary.history_kept = true; // a cherry-pick only adds commits
    summary.branch = head_branch_name(repo->get());
    for (const std::string& entry : commits) {
        const std::string trimmed = trim(entry);
        if (trimmed.empty()) return fail("empty commit hash");
        git_object* raw_obj = nullptr;
        int rc = git_revparse_single(&raw_obj, repo->get(), trimmed.c_str());
        ObjectPtr obj(raw_obj);
        if (rc < 0) return git_fail(rc, "resolve commit " + trimmed);
        git_object* raw_peeled = nullptr;
        rc = git_object_peel(&raw_peeled, obj.get(), GIT_OBJECT_COMMIT);
        ObjectPtr peeled(raw_peeled);
        if (rc < 0) return git_fail(rc, "resolve commit " + trimmed);
        auto* picked = reinterpret_cast<git_commit*>(peeled.get());
        auto head = head_commit(repo->get());
        if (!head) return wrap(head.error(), "read HEAD commit");
        if (git_makes_commits(repo->get())) {
            if (auto sig = default_signature(repo->get()); !sig) return std::unexpected(sig.error());
            const std::string id = oid_hex(git_commit_id(picked));
            if (auto done = run_merging_command(
                    repo_path, {"cherry-pick", "--end-of-options", id},
                    "Cherry-picking " + take_chars(id, 7), "git cherry-pick",
                    "cherry-pick has conflicts for " + trimmed);
                !done) {
                // git stops on a pick that would change nothing; skipping it goes on.
                auto after = open_repository(repo_path);
                if (!after || !index_matches_head(after->get())) return std::unexpected(done.error());
                auto skipped = run_git(repo_path, {"cherry-pick", "--skip"});
                if (!skipped) return std::unexpected(run_failure(skipped.error(), "run git cherry-pick --skip"));
                if (skipped->exit_code != 0)
                    return std::unexpected(git_run_failure("git cherry-pick --skip", *skipped, repo_path));
                summary.left_out.insert(summary.left_out.begin(),
                                        {id, commit_summary_or_message(picked).value_or(""), true});
                continue;
            }
            ++summary.applied;
            continue;
        }
        git_cherrypick_options opts;
        git_cherrypick_options_init(&opts, GIT_CHERRYPICK_OPTIONS_VERSION);
        opts.merge_opts = git_like_merge_options();
        opts.checkout_opts.checkout_strategy =
            GIT_CHECKOUT_SAFE | GIT_CHECKOUT_ALLOW_CONFLICTS | GIT_LIKE_CONFLICT_FILES;
        // Conflict markers as git writes them: "<<<<<<< HEAD", ">>>>>>> 1a2b3c4 (Subject)".
        const std::optional<std::string> subject = commit_summary_or_message(picked);
        const std::string their_label =
            take_chars(oid_hex(git_commit_id(picked)), 7) + (subject ? " (" + *subject + ")" : "");
        opts.checkout_opts.our_label = "HEAD";
        opts.checkout_opts.their_label = their_label.c_str();
        rc = git_cherrypick(repo->get(), picked, &opts);
        if (rc == GIT_ECONFLICT) {
            // Refused before anything was written: local changes stand in the way.
            Error refused = last_error(rc);
            git_index* raw_merged = nullptr;
            const int merged_rc = git_cherrypick_commit(&raw_merged, repo->get(), picked,
                                                        head->get(), 0, &opts.merge_opts);
            IndexPtr merged(raw_merged);
            git_error_clear();
            return std::unexpected(refusal_naming_changes(
                repo->get(), in_context(std::move(refused), "cherry-pick commit " + trimmed),
                merged_rc == 0 ? merged.get() : nullptr,
                "Cherry-picking " + take_chars(oid_hex(git_commit_id(picked)), 7)));
        }
        if (rc < 0) return git_fail(rc, "cherry-pick commit " + trimmed);
        auto index = repo_index(repo->get());
        if (!index) return std::unexpected(index.error());
        if (git_index_has_conflicts(index->get())) return fail("cherry-pick has conflicts for " + trimmed);
        git_oid tree_id;
        rc = git_index_write_tree(&tree_id, index->get());
        if (rc < 0) return git_fail(rc);
        if (git_oid_equal(&tree_id, git_commit_tree_id(head->get()))) {
            // Its changes are on the branch already: git stops on such a pick, and skipping it
            // is what goes on from there. It is left out, and said to be.
            rc = git_repository_state_cleanup(repo->get());
            if (rc < 0) return git_fail(rc, "cleanup cherry-pick state");
            summary.left_out.insert(summary.left_out.begin(),
                                    {oid_hex(git_commit_id(picked)), subject.value_or(""), true});
            continue;
        }
        auto tree = lookup_tree(repo->get(), &tree_id);
        if (!tree) return std::unexpected(tree.error());
        auto sig = default_signature(repo->get());
        if (!sig) return std::unexpected(sig.error());
        // The message as git's cherry-pick writes it: read in the encoding the picked commit
        // names, written as UTF-8 under no encoding header.
        const char* raw_message = git_commit_message(picked);
        auto read = raw_message ? commit_text(raw_message, git_commit_message_encoding(picked)) : std::nullopt;
        std::string message = raw_message
                                  ? git_commit_message_text(read ? *read : utf8_lossy(raw_message))
                                  : std::string();
        if (message.empty()) message = "cherry-pick\n";
        const git_commit* parents[1] = {head->get()};
        git_oid new_id;
        // The picked commit keeps its author, as git cherry-pick does; only the committer is us.
        auto author = utf8_author(picked);
        if (!author) return std::unexpected(author.error());
        rc = git_commit_create(&new_id, repo->get(), "HEAD", author->get(), sig->get(), nullptr,
                               message.c_str(), tree->get(), 1, parents);
        if (rc < 0) return git_fail(rc, "create cherry-pick commit for " + trimmed);
        rc = git_repository_state_cleanup(repo->get());
        if (rc < 0) return git_fail(rc, "cleanup cherry-pick state");
        ++summary.applied;
    }
    return summary;
}

Status abort_cherry_pick(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (git_repository_state(repo->get()) != GIT_REPOSITORY_STATE_CHERRYPICK) return {};
    // `git reset --merge` undoes what the pick brought and keeps unrelated local changes.
    auto out = run_git(repo_path, {"reset", "--merge"});
    if (!out) return wrap(out.error(), "run git reset --merge");
    if (out->exit_code != 0) {
        if (auto refusal =
                refusal_in_git_output(repo_path, "Aborting the cherry-pick", combined_output(*out)))
            return std::unexpected(std::move(*refusal));
        return std::unexpected(git_run_failure("git reset --merge", *out, repo_path));
    }
    const int rc = git_repository_state_cleanup(repo->get());
    if (rc < 0) return git_fail(rc, "cleanup cherry-pick state");
    return {};
}

namespace {

// A commit and its summary (none when it cannot be read).
RebaseStep step_at(git_repository* repo, const git_oid& id) {
    RebaseStep step;
    step.commit_id = oid_hex(&id);
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo, &id) == 0) {
        CommitPtr commit(raw);
        step.summary = commit_summary_or_message(commit.get());
    }
    git_error_clear();
    return step;
}

} // namespace

namespace {

// git's mark of a stop for amending: rebase-merge/amend names the commit it made, still HEAD.
bool stopped_to_amend(git_repository* repo) {
    std::ifstream in(std::filesystem::path(git_repository_path(repo)) / "rebase-merge" / "amend");
    std::string id;
    if (!in || !std::getline(in, id)) return false;
    auto head = head_commit(repo);
    if (!head) {
        git_error_clear();
        return false;
    }
    return id.starts_with(oid_hex(git_commit_id(head->get())));
}

} // namespace

Result<std::optional<RebaseStep>> current_rebase_step(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (!in_rebase_state(git_repository_state(repo->get()))) return std::optional<RebaseStep>();
    git_oid id;
    if (auto rebase = open_rebase(repo->get())) {
        const size_t current = git_rebase_operation_current(rebase->get());
        if (current == GIT_REBASE_NO_OPERATION) return std::optional<RebaseStep>();
        const git_rebase_operation* op = git_rebase_operation_byindex(rebase->get(), current);
        if (!op) return std::optional<RebaseStep>();
        git_oid_cpy(&id, &op->id);
    } else if (git_reference_name_to_id(&id, repo->get(), "REBASE_HEAD") < 0) {
        // A rebase git runs itself and libgit2 cannot open: git names the commit it stopped at.
        git_error_clear();
        return std::optional<RebaseStep>();
    }
    RebaseStep step = step_at(repo->get(), id);
    step.editing = stopped_to_amend(repo->get());
    return std::optional<RebaseStep>(std::move(step));
}

Result<std::optional<RebaseStep>> current_cherry_pick(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    const int state = git_repository_state(repo->get());
    if (state != GIT_REPOSITORY_STATE_CHERRYPICK && state != GIT_REPOSITORY_STATE_CHERRYPICK_SEQUENCE)
        return std::optional<RebaseStep>();
    git_oid id;
    if (git_reference_name_to_id(&id, repo->get(), "CHERRY_PICK_HEAD") < 0) {
        git_error_clear();
        return std::optional<RebaseStep>();
    }
    return std::optional<RebaseStep>(step_at(repo->get(), id));
}

Result<std::optional<std::string>> rebasing_branch(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (!in_rebase_state(git_repository_state(repo->get()))) return std::optional<std::string>();
    const std::filesystem::path git_dir(git_repository_path(repo->get()));
    for (const char* folder : {"rebase-merge", "rebase-apply"}) {
        std::ifstream in(git_dir / folder / "head-name");
        std::string name;
        if (!in || !std::getline(in, name)) continue;
        constexpr std::string_view prefix = "refs/heads/";
        if (!name.starts_with(prefix)) return std::optional<std::string>(); // "detached HEAD"
        return std::optional<std::string>(name.substr(prefix.size()));
    }
    return std::optional<std::string>();
}

} // namespace nubex::git
