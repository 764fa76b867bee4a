#pragma once
// The refusals of operations that local changes stand in the way of: each names the files in the
// way and says what to do, whether libgit2 or a spawned git refused. Only src/git includes this.

#include "git/detail/handles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

// Files in the way of an operation, as they are shown (hidden characters written as escapes).
struct InTheWay {
    std::vector<std::string> changed; // tracked files with staged or unstaged changes
    std::vector<std::string> untracked;
    bool empty() const { return changed.empty() && untracked.empty(); }
};

// "<action> would overwrite your changes to a, b and c. Commit or stash them first.", and for
// untracked files "<action> would overwrite the untracked file d. Move or remove it first."
// `verb` is what the operation would do to them ("overwrite", "remove").
Error overwrite_refusal(const std::string& action, const InTheWay& files,
                        std::string_view verb = "overwrite");

// "<action> needs your changes to a and b committed or stashed first.": for an operation that
// any change to a tracked file stops.
Error uncommitted_changes_refusal(const std::string& action,
                                  const std::vector<std::string>& changed);

// That refusal for the tracked files changed now; with `work_tree_only` for those changed since
// they were staged, and then none while the index holds conflicts (those are what stops the
// operation). None when no file is changed or the changes cannot be read.
std::optional<Error> changed_files_refusal(git_repository* repo, const std::string& action,
                                           bool work_tree_only = false);

// Whether the index of `repo` holds conflicts (an index that cannot be read holds none).
bool index_has_conflicts(git_repository* repo);

// The tracked files whose index entry or work-tree file differs from HEAD, in path order
// (untracked and ignored files left out); with `work_tree_only` those whose work-tree file
// differs from the index.
[[nodiscard]] Result<std::vector<std::string>> changed_tracked_files(git_repository* repo,
                                                                     bool work_tree_only = false);

// The untracked files (ignored ones left out) that making the work tree look like `tree` would
// overwrite or remove: those at a path `tree` holds, or under a path where it holds a file.
[[nodiscard]] Result<std::vector<std::string>> untracked_files_in_the_way_of(git_repository* repo,
                                                                             git_tree* tree);

// What a merge whose result is `merged` (made in memory) stops on, as libgit2 checks it before it
// writes anything: the paths the result changes or leaves conflicted that have an unstaged
// change, a staged one that the result does not equal, or an untracked file.
[[nodiscard]] Result<InTheWay> changes_in_the_way_of(git_repository* repo, git_index* merged);

// Checks `target` out with GIT_CHECKOUT_SAFE and `extra_strategy`. A refusal because of local
// changes names the files in the way ("<action> would overwrite ..."); any other failure is
// libgit2's, under `context` when one is given.
[[nodiscard]] Status checkout_naming_changes(git_repository* repo, const git_object* target,
                                             const std::string& action,
                                             const std::string& context = {},
                                             unsigned extra_strategy = 0);

// git's own refusal, in the output of a failed run in `repo_path`, because of local changes in
// the way, said as the program's refusals say it; none when the output is no such refusal. A
// refusal that names no file ("You have unstaged changes") is told with the changed files; a
// rebase that will not go on over unstaged changes, with the files changed since they were
// staged (none while the index holds conflicts: those are what stops it).
std::optional<Error> refusal_in_git_output(const std::string& repo_path, const std::string& action,
                                           const std::string& output);

} // namespace nubex::git::detail
