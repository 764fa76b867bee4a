#include "git/waiting_operation.h"

#include "git/detail/changes_in_the_way.h"
#include "git/detail/waiting.h"
#include "git/repository.h"

#include <git2.h>

#include <filesystem>

namespace nubex::git {

namespace {

// The words after "before" in the sentence.
const char* doing(Asked asked) {
    switch (asked) {
    case Asked::SwitchBranch:
        return "switching branches";
    case Asked::Amend:
        return "amending the last commit";
    case Asked::UndoLastCommit:
        return "undoing the last commit";
    case Asked::Push:
        return "pushing";
    case Asked::Pull:
        return "pulling";
    case Asked::Merge:
        return "merging";
    case Asked::Rebase:
        return "rebasing";
    case Asked::InteractiveRebase:
        return "starting an interactive rebase";
    case Asked::CherryPick:
        return "cherry-picking";
    }
    return "";
}

} // namespace

bool refuses(WaitingOperation waiting, Asked asked) {
    using W = WaitingOperation;
    if (waiting == W::None) return false;
    switch (asked) {
    case Asked::SwitchBranch:
    case Asked::Merge:
    case Asked::Rebase:
    case Asked::InteractiveRebase:
    case Asked::CherryPick:
        return true;
    case Asked::Amend:
        return waiting == W::Merge || waiting == W::CherryPick;
    case Asked::UndoLastCommit:
        return waiting == W::Merge;
    case Asked::Push:
        return waiting == W::Rebase;
    case Asked::Pull:
        return waiting == W::Merge || waiting == W::CherryPick || waiting == W::Rebase;
    }
    return false;
}

std::optional<Error> waiting_refusal(WaitingOperation waiting, Asked asked) {
    if (!refuses(waiting, asked)) return std::nullopt;
    const std::string before = std::string(" before ") + doing(asked) + ".";
    switch (waiting) {
    case WaitingOperation::Rebase:
        return Error("A rebase is in progress: continue or abort it" + before);
    case WaitingOperation::Merge:
        return Error("A merge is in progress: commit or abort it" + before);
    case WaitingOperation::CherryPick:
        return Error("A cherry-pick is in progress: commit or abort it" + before);
    case WaitingOperation::Revert:
        return Error("A revert is in progress: commit or abort it" + before);
    case WaitingOperation::ApplyMailbox:
        return Error("Patches are being applied (git am): finish or abort them" + before);
    case WaitingOperation::None:
        break;
    }
    return std::nullopt;
}

Result<WaitingOperation> waiting_operation(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    return detail::waiting_operation_of(repo->get());
}

namespace detail {

WaitingOperation waiting_operation_of(git_repository* repo) {
    switch (git_repository_state(repo)) {
    case GIT_REPOSITORY_STATE_REBASE:
    case GIT_REPOSITORY_STATE_REBASE_INTERACTIVE:
    case GIT_REPOSITORY_STATE_REBASE_MERGE:
    case GIT_REPOSITORY_STATE_APPLY_MAILBOX_OR_REBASE:
        return WaitingOperation::Rebase;
    case GIT_REPOSITORY_STATE_MERGE:
        return WaitingOperation::Merge;
    case GIT_REPOSITORY_STATE_CHERRYPICK:
    case GIT_REPOSITORY_STATE_CHERRYPICK_SEQUENCE:
        return WaitingOperation::CherryPick;
    case GIT_REPOSITORY_STATE_REVERT:
    case GIT_REPOSITORY_STATE_REVERT_SEQUENCE:
        return WaitingOperation::Revert;
    case GIT_REPOSITORY_STATE_APPLY_MAILBOX:
        return WaitingOperation::ApplyMailbox;
    default:
        return WaitingOperation::None;
    }
}

std::optional<Error> refusal_while_waiting(git_repository* repo, Asked asked) {
    return waiting_refusal(waiting_operation_of(repo), asked);
}

std::optional<Error> refusal_over_head(git_repository* repo, Asked asked) {
    if (auto refused = refusal_while_waiting(repo, asked)) return refused;
    if (!index_has_conflicts(repo)) return std::nullopt;
    // git neither amends nor moves HEAD back over an index with conflicts in it.
    return Error(std::string("Resolve the conflicts before ") + doing(asked) + ".");
}

void end_branch_state(git_repository* repo) {
    const std::filesystem::path dir(git_repository_path(repo));
    std::error_code ec;
    for (const char* file :
         {"CHERRY_PICK_HEAD", "REVERT_HEAD", "MERGE_MSG", "MERGE_MODE", "SQUASH_MSG", "AUTO_MERGE"})
        std::filesystem::remove(dir / file, ec);
}

} // namespace detail

} // namespace nubex::git
