/*
 * Gathers a snapshot of a Git repository for the page and offers the small path, label and error
 * helpers that go with it. The main read treats the status list and the unpushed check as
 * essential and fails with them; its other reads are optional, and a failure there leaves a
 * default or, for the history, a message. Narrower reads cover the branch list and the state of a
 * conflict. The functions keep no state between calls, so what was known before, such as earlier
 * labels or a load's generation, is passed in by the caller.
 */
#include "workspace/git_page/repo_state.h"

#include "core/utf8.h"
#include "git/commit.h"
#include "git/discover.h"
#include "git/merge.h"
#include "git/repository.h"
#include "git/stash.h"
#include "git/status.h"

#include <algorithm>

namespace nubex::workspace::git_page {

namespace {

// Empty pieces are skipped, so "/a//b/" gives "a" and "b". The results are views into the argument
// and must not outlive its text.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > start) out.push_back(path.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

} // namespace

Result<LoadedRepoState> read_repository_state(const std::string& repo_path,
                                              const HistoryRequest& history,
                                              const EntriesRead& entries_read) {
    auto entries = git::list_status_entries(repo_path);
    if (!entries) {
        // Looks for a reason in the work tree itself, reported under its own kind so that callers
        // can tell it from other failures; without one, the status error is passed on.
        if (auto problem = git::work_tree_problem(repo_path))
            return fail(std::move(*problem), REPOSITORY_UNAVAILABLE_KIND);
        return std::unexpected(std::move(entries).error());
    }
    // Runs before the remaining reads, so the caller has the entries early, and before the move
    // below empties the list.
    if (entries_read) entries_read(*entries);
    LoadedRepoState state;
    state.entries = std::move(*entries);
    if (auto head = git::head_branch_status(repo_path)) state.head = std::move(*head);
    if (auto parent = git::head_has_parent(repo_path)) {
        // An answer without a value means HEAD has no commit yet. If the read itself fails, both
        // fields keep their defaults.
        state.head_commit = parent->has_value() ? HeadCommit::Present : HeadCommit::None;
        state.head_has_parent = parent->value_or(false);
    }
    // A branch without commits has nothing to push (the test itself fails on an unborn HEAD).
    if (state.head_commit != HeadCommit::None) {
        auto unpushed = git::has_unpushed_commits(repo_path);
        if (!unpushed) return std::unexpected(std::move(unpushed).error());
        state.has_unpushed = *unpushed;
    }
    if (auto merge = git::is_merge_in_progress(repo_path)) state.merge_in_progress = *merge;
    if (state.merge_in_progress) state.merge = git::current_merge(repo_path);
    if (auto rebase = git::is_rebase_in_progress(repo_path)) state.rebase_in_progress = *rebase;
    if (state.rebase_in_progress) {
        if (auto step = git::current_rebase_step(repo_path)) state.rebase_step = std::move(*step);
        if (auto branch = git::rebasing_branch(repo_path)) state.rebase_branch = std::move(*branch);
    }
    if (auto picked = git::current_cherry_pick(repo_path)) state.cherry_pick = std::move(*picked);
    if (auto waiting = git::waiting_operation(repo_path)) state.waiting = *waiting;
    if (history.wanted) {
        auto labels = git::history_ref_labels(repo_path);
        if (labels) state.labels = std::move(*labels);
        // A load not started by the watch always reads the history. One from the watch reads it
        // only when forced or when the labels differ from the previous ones, which spares listing
        // the commits on unrelated file changes.
        const bool read_history =
            !history.from_watch ||
            history_needs_reload(true, history.forced, history.previous_labels, state.labels);
        if (read_history) {
            if (auto commits = git::list_history(repo_path, HISTORY_LIMIT))
                state.history = std::move(*commits);
            else
                state.history_error = failure_text(commits.error());
            // Set even when the read failed, so a skipped history can be told from one that was
            // tried and gave an error.
            state.history_reloaded = true;
        }
    }
    if (auto github = git::github_remote_repository(repo_path)) state.github = std::move(*github);
    if (auto sha = git::head_commit_sha(repo_path)) state.head_sha = std::move(*sha);
    if (auto stashes = git::list_stashes(repo_path))
        for (auto& stash : *stashes) state.stash_ids.push_back(std::move(stash.id));
    if (auto tips = git::branch_tips(repo_path)) state.branch_tips = std::move(*tips);
    return state;
}

bool same_labels(const git::HistoryRefLabels& a, const git::HistoryRefLabels& b) {
    // A new commit on the current branch already shows up here, as it changes the head id.
    return a.head_label == b.head_label && a.head_id == b.head_id &&
           a.branch_names == b.branch_names;
}

bool history_needs_reload(bool wanted, bool forced,
                          const std::optional<git::HistoryRefLabels>& previous,
                          const std::optional<git::HistoryRefLabels>& current) {
    // Forcing does not override an unwanted history: the result is true only for wanted and forced
    // together.
    if (forced || !wanted) return wanted;
    // Without current labels there is nothing to compare, so no reload is asked for; without
    // previous ones the history counts as changed.
    if (!current) return false;
    if (!previous) return true;
    return !same_labels(*previous, *current);
}

Result<BranchListState> read_branch_list(const std::string& repo_path) {
    auto branches = git::list_branches_by_recency(repo_path);
    if (!branches) return std::unexpected(std::move(branches).error());
    BranchListState state;
    state.branches = std::move(*branches);
    if (auto head = git::head_branch_status(repo_path)) state.head = std::move(*head);
    // The branch name "HEAD" stands for a detached HEAD, the only case that needs a label.
    if (state.head && state.head->branch == "HEAD") {
        // A rebase detaches HEAD while it rewrites a branch: the row names that branch, as
        // `git branch` does.
        auto rebasing = git::rebasing_branch(repo_path);
        if (rebasing && *rebasing) state.detached_label = "rebasing " + **rebasing;
        else if (auto label = git::head_commit_label(repo_path)) state.detached_label = std::move(*label);
    }
    return state;
}

// Nothing is returned both when no file is in conflict and when the status cannot be read.
std::optional<std::string> first_conflicted_file(const std::string& repo_path) {
    auto entries = git::list_status_entries(repo_path);
    if (!entries) return std::nullopt;
    for (const auto& entry : *entries) {
        if (entry.kind == git::ChangeKind::Conflicted) return entry.path;
    }
    return std::nullopt;
}

ConflictStop read_conflict_stop(const std::string& repo_path) {
    ConflictStop stop;
    auto entries = git::list_status_entries(repo_path);
    if (!entries) return stop;
    for (const auto& entry : *entries)
        if (entry.kind == git::ChangeKind::Conflicted) stop.files.push_back(entry.path);
    if (stop.files.empty()) return stop;
    stop.rebase = git::is_rebase_in_progress(repo_path).value_or(false);
    // A rebase takes precedence, and the message is read only for a merge. A check that fails
    // counts as not in progress.
    if (stop.rebase || !git::is_merge_in_progress(repo_path).value_or(false)) return stop;
    stop.merge_message = git::merge_message(repo_path);
    return stop;
}

std::optional<ConflictState> load_conflict_state(const std::string& repo_path) {
    ConflictState state;
    if (auto merge = git::is_merge_in_progress(repo_path)) state.merge_in_progress = *merge;
    if (auto rebase = git::is_rebase_in_progress(repo_path)) state.rebase_in_progress = *rebase;
    state.first_conflicted_file = first_conflicted_file(repo_path);
    // A conflicted file alone is enough for a state, since operations other than merge and rebase
    // can leave conflicts too.
    if (!state.merge_in_progress && !state.rebase_in_progress && !state.first_conflicted_file)
        return std::nullopt;
    return state;
}

bool paths_equal(std::string_view a, std::string_view b) {
    // Compares piece by piece, so "a/b" equals "a//b/" and also "/a/b". Case matters, and "." or
    // ".." are not resolved.
    return components(a) == components(b);
}

bool lists_path(const std::vector<std::string>& paths, std::string_view path) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return paths_equal(p, path); });
}

std::string visible_path(std::string_view path) {
    return utf8::visible(path);
}

std::string file_name_of(std::string_view path) {
    const auto parts = components(path);
    // A path with no pieces, such as "/" or an empty one, comes back unchanged; "src/a.cpp" gives
    // "a.cpp" and "dir/" gives "dir".
    if (parts.empty()) return std::string(path);
    return std::string(parts.back());
}

bool is_current_load(const std::optional<std::string>& page_repo, std::string_view task_repo,
                     std::uint64_t page_generation, std::uint64_t task_generation) {
    if (!page_repo) return false;
    // Both must match: the generation tells apart two loads of the same repository, and the path
    // those of different ones.
    return paths_equal(*page_repo, task_repo) && page_generation == task_generation;
}

std::string failure_text(const Error& error) {
    const Error* root = &error;
    while (root->cause()) root = root->cause();
    // Every read stops at a configuration file that does not parse: libgit2's sentence names it
    // and the line.
    if (error.has_kind(git::CONFIG_UNREADABLE_KIND))
        return "Git cannot read its configuration: " + root->message();
    // The deepest cause is added on a second line only when it says something new, so an error
    // without a cause, or with an empty or equal one, shows a single message.
    if (root == &error || root->message().empty() || root->message() == error.message())
        return error.message();
    return error.message() + "\n" + root->message();
}

} // namespace nubex::workspace::git_page
