#pragma once
// What a submodule's checkout shows against the commit its superproject records, as git's
// status and diff see it. Only src/git includes this.

#include <git2.h>

#include <optional>
#include <string>

namespace nubex::git::detail {

struct SubmoduleCheckout {
    git_oid head;
    bool modified_content = false;  // tracked files changed: git's diff adds "-dirty"
    bool untracked_content = false; // files its own status lists as untracked
};

// The checkout in `abs_dir`; none when the folder holds no checked-out submodule (git shows
// nothing for it then). Its files are read only when `with_content` is set.
std::optional<SubmoduleCheckout> read_submodule_checkout(const std::string& abs_dir,
                                                         bool with_content);

// Whether the index, or else HEAD's tree, records a submodule (a commit) at `path`.
bool records_submodule(git_repository* repo, const std::string& path);

// How much of a submodule's state the superproject's configuration lets count.
enum class SubmoduleIgnore { None, Untracked, Dirty, All };
SubmoduleIgnore submodule_ignore(git_repository* repo, const std::string& path);

// "Subproject commit <id>" with "-dirty" when the checkout's files were changed, and a line
// feed: the text git's diff shows for a submodule.
std::string subproject_commit_text(const git_oid& id, bool dirty = false);

} // namespace nubex::git::detail
