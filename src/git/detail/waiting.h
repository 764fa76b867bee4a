#pragma once
// The waiting operation of an open repository and the refusals it makes; only src/git includes
// this.

#include "git/waiting_operation.h"

#include <git2.h>

#include <optional>

namespace nubex::git::detail {

WaitingOperation waiting_operation_of(git_repository* repo);

// The refusal of `asked` while the repository's waiting operation waits; none where git goes
// ahead.
std::optional<Error> refusal_while_waiting(git_repository* repo, Asked asked);

// The same for an amend or an undo of HEAD's commit, which git also refuses while the index has
// conflicts (an operation may have stopped on them without waiting: a stash applied).
std::optional<Error> refusal_over_head(git_repository* repo, Asked asked);

// What git's commit and reset leave behind of a cherry-pick or revert they end and of the
// message prepared for it (CHERRY_PICK_HEAD, REVERT_HEAD, MERGE_MSG and their kin); a rebase's
// own state and a sequence of picks stay.
void end_branch_state(git_repository* repo);

} // namespace nubex::git::detail
