#pragma once
// What git refuses while an operation it stopped (a merge, rebase, cherry-pick, revert or git am
// waiting for conflicts to be resolved, or for the user) waits in the work tree, and the
// sentence that says so. The layer's operations refuse by it; the Git page offers by it.

#include "core/error.h"

#include <optional>

namespace nubex::git {

// The operation the work tree stopped in and that waits to be continued or aborted.
enum class WaitingOperation { None, Merge, Rebase, CherryPick, Revert, ApplyMailbox };

// What the user may ask for that git refuses while an operation waits.
enum class Asked {
    SwitchBranch,
    Amend,
    UndoLastCommit,
    Push,
    Pull,
    Merge,
    Rebase,
    InteractiveRebase,
    CherryPick
};

// Whether git refuses `asked` while `waiting` waits. A branch switch, and a merge, rebase or
// cherry-pick of its own, wait for any of them; an amend for a merge or a cherry-pick (git
// commit --amend); undoing the last commit for a merge (git reset --soft); a push for a rebase
// (HEAD is detached); a pull for a merge, a cherry-pick or a rebase.
bool refuses(WaitingOperation waiting, Asked asked);

// That refusal in plain words, naming the operation and the way out of it: "A merge is in
// progress: commit or abort it before amending the last commit."; none where git goes ahead.
std::optional<Error> waiting_refusal(WaitingOperation waiting, Asked asked);

// The waiting operation of the repository at `repo_path`.
[[nodiscard]] Result<WaitingOperation> waiting_operation(const std::string& repo_path);

} // namespace nubex::git
