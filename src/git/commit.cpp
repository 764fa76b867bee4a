#include "git/commit.h"

#include "core/text_case.h"
#include "git/detail/commit_rules.h"
#include "git/detail/index_tree.h"
#include "git/detail/local_failure.h"
#include "git/detail/replay_plan.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/waiting.h"
#include "git/detail/work_tree.h"
#include "git/repository.h"
#include "git/runner.h"

namespace nubex::git {

using namespace detail;

namespace {

// `git commit` with `args`, where the repository's rules need git to make the commit or a merge
// is concluded (`merge`). A hook's refusal and a signature that could not be made are said in
// plain words over what was said; a merge's failure that speaks of conflicts is that; else git's
// words.
Status run_git_commit(git_repository* repo, const std::string& repo_path,
                      const std::vector<std::string>& args, const RunControl& control,
                      bool merge = false) {
    if (auto unlocked = check_index_unlocked(repo); !unlocked) return unlocked;
    auto run = run_committing_git(repo_path, args, {{"GIT_EDITOR", ":"}}, control);
    if (!run) return std::unexpected(run_failure(run.error(), "run git commit"));
    if (run->output.exit_code == 0) return {};
    if (auto rule = commit_rule_failure(repo, *run)) return std::unexpected(std::move(*rule));
    const std::string combined = combined_output(run->output);
    if (auto local = local_failure(combined, repo_path)) return std::unexpected(std::move(*local));
    if (merge && text_case::to_lower_ascii(combined).find("conflict") != std::string::npos)
        return fail("merge has conflicts");
    return fail(combined.empty() ? "commit failed" : "commit failed: " + without_hints(combined));
}

Status commit_merge_with_git(git_repository* repo, const std::string& repo_path, const std::string& message,
                             const RunControl& control) {
    {
        auto index = repo_index(repo);
        if (!index) return std::unexpected(index.error());
        if (git_index_has_conflicts(index->get())) return fail("merge has conflicts");
    }
    return run_git_commit(repo, repo_path, {"commit", "-m", message}, control, /*merge=*/true);
}

// The commit a cherry-pick in progress is picking, or none.
CommitPtr picked_commit(git_repository* repo) {
    if (git_repository_state(repo) != GIT_REPOSITORY_STATE_CHERRYPICK) return nullptr;
    git_oid id;
    if (git_reference_name_to_id(&id, repo, "CHERRY_PICK_HEAD") < 0) {
        git_error_clear();
        return nullptr;
    }
    auto commit = lookup_commit(repo, &id);
    if (!commit) return nullptr;
    return std::move(*commit);
}

} // namespace

Status commit(const std::string& repo_path, const std::string& message, const RunControl& control) {
    const std::string trimmed = trim(message);
    if (trimmed.empty()) return fail("commit message is empty");
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (git_repository_state(repo->get()) == GIT_REPOSITORY_STATE_MERGE) {
        return commit_merge_with_git(repo->get(), repo_path, trimmed, control);
    }
    // The identity comes first, so nothing is written without one.
    auto sig = default_signature(repo->get());
    if (!sig) return std::unexpected(sig.error());
    // A hook or a signature makes git make the commit; git takes the index lock itself.
    const bool with_git = commits_need_git(repo->get());
    // Like git commit, hold the index lock: another Git process that holds it is changing
    // the index this commit is made from.
    std::optional<IndexLock> lock;
    if (!with_git) {
        auto acquired = IndexLock::acquire(repo->get());
        if (!acquired) return std::unexpected(acquired.error());
        lock.emplace(std::move(*acquired));
    }
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    auto written = write_index_tree(repo->get(), index->get());
    if (!written) return std::unexpected(written.error());
    const git_oid tree_id = *written;
    auto tree = lookup_tree(repo->get(), &tree_id);
    if (!tree) return std::unexpected(tree.error());
    CommitPtr parent = head_commit_or_none(repo->get());
    CommitPtr picked = picked_commit(repo->get());
    // A commit that would record HEAD's tree again is refused, as git commit refuses it; the
    // cherry-pick it would end is then left with nothing of its own to commit.
    if (parent && git_oid_equal(git_commit_tree_id(parent.get()), &tree_id)) {
        if (picked) return std::unexpected(nothing_left_error(repo->get(), *git_commit_id(picked.get())));
        // A file only meant to be added (`git add -N`) is a change of the work tree.
        return fail(has_intent_to_add(index->get()) ? "no changes added to commit"
                                                    : "nothing to commit");
    }
    // git keeps the picked commit's author too, and ends the cherry-pick or revert itself.
    if (with_git) return run_git_commit(repo->get(), repo_path, {"commit", "-m", trimmed}, control);
    const git_commit* parents[1] = {parent.get()};
    // Concluding a cherry-pick that stopped on conflicts keeps the picked commit's author, as
    // git commit does.
    const git_signature* author = picked ? git_commit_author(picked.get()) : sig->get();
    git_oid id;
    const std::string text = git_commit_message_text(trimmed);
    int rc = git_commit_create(&id, repo->get(), "HEAD", author, sig->get(), nullptr, text.c_str(),
                               tree->get(), parent ? 1 : 0, parents);
    if (rc < 0) return git_fail(rc);
    // A resolved cherry-pick or revert is concluded by this commit: leave that state.
    const int state = git_repository_state(repo->get());
    if (state == GIT_REPOSITORY_STATE_CHERRYPICK || state == GIT_REPOSITORY_STATE_REVERT) {
        rc = git_repository_state_cleanup(repo->get());
        if (rc < 0) return git_fail(rc);
    }
    return {};
}

Status amend_head_commit(const std::string& repo_path, const std::optional<std::string>& message) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // The commit before a merge or a cherry-pick that waits for its own is not rewritten with
    // what they brought.
    if (auto refused = refusal_over_head(repo->get(), Asked::Amend))
        return std::unexpected(std::move(*refused));
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    auto sig = default_signature(repo->get());
    if (!sig) return std::unexpected(sig.error());
    std::optional<std::string> new_message;
    if (message) {
        std::string t = trim(*message);
        if (!t.empty()) new_message = std::move(t);
    }
    const bool with_git = commits_need_git(repo->get());
    if (new_message && !with_git) new_message = git_commit_message_text(*new_message);
    if (with_git) {
        std::vector<std::string> args = {"commit", "--amend"};
        if (new_message)
            args.insert(args.end(), {"-m", *new_message});
        else
            args.emplace_back("--no-edit");
        return run_git_commit(repo->get(), repo_path, args, {});
    }
    auto lock = IndexLock::acquire(repo->get());
    if (!lock) return std::unexpected(lock.error());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    auto tree_id = write_index_tree(repo->get(), index->get());
    if (!tree_id) return std::unexpected(tree_id.error());
    auto tree = lookup_tree(repo->get(), &*tree_id);
    if (!tree) return std::unexpected(tree.error());
    // A new message is UTF-8. A commit whose header names another encoding keeps it for its
    // own message, so the new one says UTF-8, with the kept author's name read over into it.
    const char* encoding = git_commit_message_encoding(head->get());
    SignaturePtr author;
    if (new_message && encoding) {
        auto read = utf8_author(head->get());
        if (!read) return std::unexpected(read.error());
        author = std::move(*read);
    }
    git_oid id;
    // The author and author date stay; only the committer is the user now.
    const int rc = git_commit_amend(&id, head->get(), "HEAD", author.get(), sig->get(),
                                    author ? "UTF-8" : nullptr,
                                    new_message ? new_message->c_str() : nullptr, tree->get());
    if (rc < 0) return git_fail(rc);
    // As git's commit, the amend ends a revert that waited and takes its message away.
    end_branch_state(repo->get());
    return {};
}

Status undo_last_commit(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // A merge that waits for its commit would have it made on another parent.
    if (auto refused = refusal_over_head(repo->get(), Asked::UndoLastCommit))
        return std::unexpected(std::move(*refused));
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    git_commit* raw_parent = nullptr;
    int rc = git_commit_parent(&raw_parent, head->get(), 0);
    CommitPtr parent(raw_parent);
    if (rc < 0) return git_fail(rc, "HEAD has no parent");
    // Moving HEAD under another Git process that holds the index lock (a commit in progress)
    // would change what that process commits onto.
    auto lock = IndexLock::acquire(repo->get());
    if (!lock) return std::unexpected(lock.error());
    rc = git_reset(repo->get(), reinterpret_cast<git_object*>(parent.get()), GIT_RESET_SOFT, nullptr);
    if (rc < 0) return git_fail(rc);
    // As git reset, moving HEAD ends a cherry-pick or revert that waited; a rebase goes on.
    end_branch_state(repo->get());
    return {};
}

Result<HeadCommitFacts> head_commit_facts(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    HeadCommitFacts facts;
    facts.summary = commit_summary_or_message(head->get()).value_or("");
    facts.is_merge = git_commit_parentcount(head->get()) > 1;
    git_reference* raw_head = nullptr;
    git_reference* raw_up = nullptr;
    int rc = git_repository_head(&raw_head, repo->get());
    ReferencePtr head_ref(raw_head);
    if (rc == 0 && git_reference_is_branch(head_ref.get())) {
        rc = git_branch_upstream(&raw_up, head_ref.get());
        ReferencePtr up(raw_up);
        const git_oid* tip = rc == 0 ? git_reference_target(up.get()) : nullptr;
        const git_oid* id = git_commit_id(head->get());
        if (tip && (git_oid_equal(tip, id) || git_graph_descendant_of(repo->get(), tip, id) == 1))
            facts.upstream = utf8_or_none(git_reference_shorthand(up.get()));
    }
    git_error_clear();
    return facts;
}

Result<std::optional<bool>> head_has_parent(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    CommitPtr head = head_commit_or_none(repo->get());
    if (!head) return std::optional<bool>();
    return std::optional<bool>(git_commit_parentcount(head.get()) > 0);
}

} // namespace nubex::git
