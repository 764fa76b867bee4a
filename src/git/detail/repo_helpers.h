#pragma once
// Small steps many operations share; only src/git includes this.

#include "git/detail/handles.h"
#include "git/detail/util.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

// A rebase state folder (`.git/rebase-merge`) that git made and gave up on before it recorded
// where the rebase starts (`onto` and `orig-head`), so before it touched HEAD or the work tree.
bool is_unstarted_rebase_state(const std::filesystem::path& state);

// HEAD peeled to its commit; the libgit2 error when HEAD is unborn or does not peel.
[[nodiscard]] Result<CommitPtr> head_commit(git_repository* repo);
// HEAD peeled to its commit, or none.
CommitPtr head_commit_or_none(git_repository* repo);
[[nodiscard]] Result<ReferencePtr> head_reference(git_repository* repo);
[[nodiscard]] Result<IndexPtr> repo_index(git_repository* repo);
[[nodiscard]] Result<CommitPtr> lookup_commit(git_repository* repo, const git_oid* id);
[[nodiscard]] Result<TreePtr> lookup_tree(git_repository* repo, const git_oid* id);
// A commit message as git writes one given with -m: trailing white space of each line and blank
// lines at either end gone, runs of blank lines made one, ending in a newline; "" for a blank one.
std::string git_commit_message_text(std::string_view text);
// The commit's summary, or its whole message trimmed, or none; read in the encoding the commit
// names.
std::optional<std::string> commit_summary_or_message(git_commit* commit);
// A text of a commit (its message, summary or a signature's name) as UTF-8, read in the encoding
// the commit's "encoding" header names (`encoding`, null without one): none when it does not
// read, being neither in that encoding nor, without a known one, UTF-8.
std::optional<std::string> commit_text(std::string_view text, const char* encoding);
// The commit's author with the name read in the commit's encoding, for a commit written as UTF-8.
[[nodiscard]] Result<SignaturePtr> utf8_author(git_commit* commit);

// The names of the repository's remotes in configured order, leaving out names that are not
// UTF-8.
[[nodiscard]] Result<std::vector<std::string>> remote_names(git_repository* repo);
// The URL of the remote `name`, or none when there is no such remote or it is not UTF-8.
std::optional<std::string> remote_url(git_repository* repo, const std::string& name);

// True when the working tree or the index differs from HEAD, untracked files included and
// ignored ones not; `phrase` names a failure to read the status.
[[nodiscard]] Result<bool> has_worktree_changes(git_repository* repo, std::string phrase);

// Whether the folder `abs_dir` holds a Git repository of its own as git sees one: its .git is
// a repository folder, or a file whose "gitdir:" line names one. A .git that is neither (a
// file that points nowhere) makes the folder an ordinary one, whose files git lists.
bool holds_own_repository(const std::string& abs_dir);

// A read-only snapshot of the repository's configuration; none when it cannot be read.
ConfigPtr config_snapshot_or_none(git_repository* repo);
// The boolean `name` in `config`, or `fallback` when it is unset or does not read as one.
bool config_bool(git_config* config, const char* name, bool fallback);
// The integer `name` in `config`, or `fallback` when it is unset or does not read as one.
std::int64_t config_int(git_config* config, const char* name, std::int64_t fallback);

// One branch met by `for_each_branch`: its reference (borrowed for the call), its kind and
// its name, or none when the name is not UTF-8.
struct BranchVisit {
    git_reference* ref;
    git_branch_t type;
    std::optional<std::string> name;
};
enum class Visit { Continue, Stop };
// Walks the branches of `kind` until `fn` says Stop. `context` names a failure to start the walk.
[[nodiscard]] Status for_each_branch(git_repository* repo, git_branch_t kind,
                                     const std::function<Visit(const BranchVisit&)>& fn,
                                     std::string context = {});

} // namespace nubex::git::detail
