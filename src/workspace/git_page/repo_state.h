#pragma once

// The Git page's picture of a repository and the blocking reads that make it. Plain C++: the
// reads run on the pool, the helpers on the UI thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "git/branches.h"
#include "git/history.h"
#include "git/merge.h"
#include "git/remote_repository.h"
#include "git/status.h"

namespace nubex::workspace::git_page {

// Whether HEAD has a commit: unreadable when the query failed.
enum class HeadCommit { Unreadable, None, Present };

// One read of the repository, as a reload or a watch cycle makes it.
struct LoadedRepoState {
    std::vector<git::StatusEntry> entries;
    std::optional<git::HeadBranchStatus> head;
    // The step a rebase in progress stands at, and the branch it rewrites.
    std::optional<git::RebaseStep> rebase_step;
    std::optional<std::string> rebase_branch;
    // The commit a cherry-pick in progress picks.
    std::optional<git::RebaseStep> cherry_pick;
    // The merge in progress, whoever started it.
    std::optional<git::MergeInProgress> merge;
    std::optional<std::vector<git::HistoryCommit>> history;
    // Why the history was wanted and could not be read (as `failure_text` says it).
    std::optional<std::string> history_error;
    std::optional<git::HistoryRefLabels> labels;
    HeadCommit head_commit = HeadCommit::Unreadable;
    bool head_has_parent = false;
    bool has_unpushed = false;
    bool merge_in_progress = false;
    bool rebase_in_progress = false;
    // The operation that waits in the work tree (a revert or git am too).
    git::WaitingOperation waiting = git::WaitingOperation::None;
    // A reload: the history was wanted; a watch cycle: the history was due.
    bool history_reloaded = false;
    // Read here, on the pool, for the active local repository.
    std::optional<git::GithubRemoteRepository> github;
    std::optional<std::string> head_sha;
    // The stashes' ids, newest first; empty also when they cannot be read.
    std::vector<std::string> stash_ids;
    // Every branch's tip, as the branch list is made from them; none when unreadable.
    std::optional<git::BranchTips> branch_tips;
};

// What a read should do about the history.
struct HistoryRequest {
    bool wanted = false;
    // Watch cycles only: read the history only when `needs_reload` says so.
    bool from_watch = false;
    bool forced = false;
    std::optional<git::HistoryRefLabels> previous_labels;
};

inline constexpr std::uint64_t HISTORY_LIMIT = 200;

// Error kind of a read that failed because the folder is no longer a work tree (deleted, no
// longer a repository, bare): its message says which.
inline constexpr const char* REPOSITORY_UNAVAILABLE_KIND = "repository_unavailable";

// The reads of a reload or watch cycle. Fails only when the status or the unpushed-commits test
// cannot be read; every other read degrades to absent or false. `entries_read`, when given, gets
// the changes on the pool as soon as they are read, before the slower reads that follow.
using EntriesRead = std::function<void(const std::vector<git::StatusEntry>&)>;
[[nodiscard]] Result<LoadedRepoState> read_repository_state(const std::string& repo_path,
                                                            const HistoryRequest& history,
                                                            const EntriesRead& entries_read = {});

bool same_labels(const git::HistoryRefLabels& a, const git::HistoryRefLabels& b);

// Whether a watch cycle must read the history again.
bool history_needs_reload(bool wanted, bool forced,
                          const std::optional<git::HistoryRefLabels>& previous,
                          const std::optional<git::HistoryRefLabels>& current);

// The branch list load: the branches, HEAD, and for a detached HEAD its tag or short id.
struct BranchListState {
    std::vector<git::BranchInfo> branches;
    std::optional<git::HeadBranchStatus> head;
    std::optional<std::string> detached_label;
};
[[nodiscard]] Result<BranchListState> read_branch_list(const std::string& repo_path);

// The first conflicted file, the merge and the rebase state; none when all are clear.
struct ConflictState {
    std::optional<std::string> first_conflicted_file;
    bool merge_in_progress = false;
    bool rebase_in_progress = false;
};
std::optional<ConflictState> load_conflict_state(const std::string& repo_path);
std::optional<std::string> first_conflicted_file(const std::string& repo_path);

// Where an operation that stopped on conflicts (a pull, a cherry-pick, a stash applied) left the
// repository: its conflicted files in status order (none: it did not stop on conflicts), whether
// a rebase waits, and the message git wrote for the commit that concludes a merge.
struct ConflictStop {
    std::vector<std::string> files;
    bool rebase = false;
    std::optional<std::string> merge_message;
};
ConflictStop read_conflict_stop(const std::string& repo_path);

// Paths compared component by component: repeated and trailing separators do not count.
bool paths_equal(std::string_view a, std::string_view b);
// Whether `paths` holds `path`, compared as `paths_equal` does.
bool lists_path(const std::vector<std::string>& paths, std::string_view path);
// A path as the page shows it anywhere: control, bidirectional and invisible characters and bytes
// that are not UTF-8 written as escapes, so that no name passes for another.
std::string visible_path(std::string_view path);
// The last component of a "/"-separated path (the whole text when it has none).
std::string file_name_of(std::string_view path);

// A result is applied only while the page has the same repository and generation.
bool is_current_load(const std::optional<std::string>& page_repo, std::string_view task_repo,
                     std::uint64_t page_generation, std::uint64_t task_generation);

// The failure text an operation shows: its outermost message and, when the error has causes,
// the root cause on the line under it.
std::string failure_text(const Error& error);

} // namespace nubex::workspace::git_page
