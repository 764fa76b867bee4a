/*
 * Gives each command its own struct, holding just the data that command needs, and joins them in
 * one variant that can be compared and taken apart by type. Structs with no data, or with only a
 * branch or a stash row, come from three macros that exist just for this list. The two functions
 * at the end lead from link text to a command: parse_github_url finds the target, and the target's
 * type selects the alternative.
 */
#pragma once

// The finished command that the command palette hands to the page that opened it.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <QString>

#include "ui/github_url.h"

namespace nubex::ui {

// One row of a branch picker. `flag` is the page's own (remote-tracking, on the Git page); the
// palette hands it back unchanged.
struct PaletteBranch {
    // Equality covers the flag too, so two rows with the same name but different flags are
    // different branches.
    QString name;
    bool flag = false;
    bool operator==(const PaletteBranch&) const = default;
};

// One row of a stash picker: the message, the commit id (searched, not shown) and the number.
struct PaletteStash {
    // All three fields take part in equality: the same number with another message or commit id is
    // not the same row.
    QString title;
    QString detail;
    std::uint64_t index = 0;
    bool operator==(const PaletteStash&) const = default;
};

namespace palette {

// With no members to compare, two values of such a struct are always equal, so comparing two
// variants comes down to whether both hold the same command.
#define NUBEX_PALETTE_PLAIN(Name)                                                                  \
    struct Name {                                                                                  \
        bool operator==(const Name&) const = default;                                              \
    };
// Each use makes a separate type although the members are the same. Deleting and merging the same
// branch therefore stay unequal, and std::get_if can tell them apart.
#define NUBEX_PALETTE_BRANCH(Name)                                                                 \
    struct Name {                                                                                  \
        PaletteBranch branch;                                                                      \
        bool operator==(const Name&) const = default;                                              \
    };
// The row is held by value, so the command stays valid after the picker's own list is gone.
#define NUBEX_PALETTE_STASH(Name)                                                                  \
    struct Name {                                                                                  \
        PaletteStash stash;                                                                        \
        bool operator==(const Name&) const = default;                                              \
    };

// As the first alternative of the variant, this is what a default-constructed GitPageCommand
// holds, with an empty repository.
struct SwitchRepository {
    QString repository;
    bool operator==(const SwitchRepository&) const = default;
};
// No semicolon follows these uses, since the macro body ends with its own.
NUBEX_PALETTE_BRANCH(SwitchBranch)
struct CheckoutDetached {
    // Plain text rather than a picker row, so no branch flag travels with it.
    QString target;
    bool operator==(const CheckoutDetached&) const = default;
};
NUBEX_PALETTE_PLAIN(Commit)
NUBEX_PALETTE_PLAIN(RebaseContinue)
NUBEX_PALETTE_PLAIN(RebaseSkip)
NUBEX_PALETTE_PLAIN(Push)
NUBEX_PALETTE_PLAIN(ForcePushWithLease)
NUBEX_PALETTE_PLAIN(UndoLastCommit)
NUBEX_PALETTE_PLAIN(Amend)
NUBEX_PALETTE_PLAIN(StageFile)
NUBEX_PALETTE_PLAIN(UnstageFile)
NUBEX_PALETTE_PLAIN(AcceptAllCurrent)
NUBEX_PALETTE_PLAIN(AcceptAllIncoming)
struct CreateBranch {
    QString name;
    bool operator==(const CreateBranch&) const = default;
};
NUBEX_PALETTE_PLAIN(CreatePullRequest)
struct CreateBranchFrom {
    // Unlike CreateBranch, this also carries the row to start from, with its flag.
    QString name;
    PaletteBranch base;
    bool operator==(const CreateBranchFrom&) const = default;
};
NUBEX_PALETTE_BRANCH(DeleteBranch)
NUBEX_PALETTE_BRANCH(MergeBranch)
NUBEX_PALETTE_PLAIN(AbortMerge)
NUBEX_PALETTE_BRANCH(RebaseBranch)
NUBEX_PALETTE_BRANCH(InteractiveRebaseOnto)
NUBEX_PALETTE_BRANCH(InteractiveRebaseBranchCommits)
struct InteractiveRebaseLastCommits {
    // Unsigned, so a negative count can't be expressed. Zero, the default, can be, and nothing in
    // this struct rules it out.
    std::uint64_t count = 0;
    bool operator==(const InteractiveRebaseLastCommits&) const = default;
};
NUBEX_PALETTE_PLAIN(AbortRebase)
struct CherryPick {
    // The order is part of the value: the same commits in another order compare unequal. An empty
    // list can be held as well.
    std::vector<QString> commits;
    bool operator==(const CherryPick&) const = default;
};
NUBEX_PALETTE_PLAIN(StageAll)
NUBEX_PALETTE_PLAIN(UnstageAll)
NUBEX_PALETTE_PLAIN(Pull)
NUBEX_PALETTE_PLAIN(Fetch)
struct Stash {
    // No message and an empty message are different values and compare unequal.
    std::optional<QString> message;
    bool include_untracked = false;
    bool operator==(const Stash&) const = default;
};
NUBEX_PALETTE_STASH(ApplyStash)
NUBEX_PALETTE_STASH(DropStash)
NUBEX_PALETTE_STASH(PopStash)
NUBEX_PALETTE_PLAIN(OpenRepository)
NUBEX_PALETTE_PLAIN(GoToGit)
NUBEX_PALETTE_PLAIN(GoToGithub)
struct OpenGithubRepoTarget {
    // The parsed target is kept whole, so the tab, issue and comment found in the link reach the
    // page.
    GithubRepoTarget target;
    bool operator==(const OpenGithubRepoTarget&) const = default;
};
struct OpenGithubPrTarget {
    GithubPrTarget target;
    bool operator==(const OpenGithubPrTarget&) const = default;
};
NUBEX_PALETTE_PLAIN(SwitchToPrBranch)
NUBEX_PALETTE_PLAIN(ToggleUnchangedFiles)
NUBEX_PALETTE_PLAIN(OpenHistoryInSidebar)
NUBEX_PALETTE_PLAIN(OpenChangesInSidebar)
NUBEX_PALETTE_PLAIN(GoToGitConfig)
NUBEX_PALETTE_PLAIN(GoToSettings)
NUBEX_PALETTE_PLAIN(GoToAbout)
NUBEX_PALETTE_PLAIN(SendFeedback)

#undef NUBEX_PALETTE_PLAIN
#undef NUBEX_PALETTE_BRANCH
#undef NUBEX_PALETTE_STASH

} // namespace palette

// The 47 commands, in their fixed order.
using GitPageCommand = std::variant<
    palette::SwitchRepository, palette::SwitchBranch, palette::CheckoutDetached, palette::Commit,
    palette::RebaseContinue, palette::RebaseSkip, palette::Push, palette::ForcePushWithLease,
    palette::UndoLastCommit, palette::Amend, palette::StageFile, palette::UnstageFile,
    palette::AcceptAllCurrent, palette::AcceptAllIncoming, palette::CreateBranch,
    palette::CreatePullRequest, palette::CreateBranchFrom, palette::DeleteBranch,
    palette::MergeBranch, palette::AbortMerge, palette::RebaseBranch,
    palette::InteractiveRebaseOnto, palette::InteractiveRebaseBranchCommits,
    palette::InteractiveRebaseLastCommits, palette::AbortRebase, palette::CherryPick,
    palette::StageAll, palette::UnstageAll, palette::Pull, palette::Fetch, palette::Stash,
    palette::ApplyStash, palette::DropStash, palette::PopStash, palette::OpenRepository,
    palette::GoToGit, palette::GoToGithub, palette::OpenGithubRepoTarget,
    palette::OpenGithubPrTarget, palette::SwitchToPrBranch, palette::ToggleUnchangedFiles,
    palette::OpenHistoryInSidebar, palette::OpenChangesInSidebar, palette::GoToGitConfig,
    palette::GoToSettings, palette::GoToAbout, palette::SendFeedback>;

// The command that opens a parsed GitHub link.
inline GitPageCommand github_target_command(GithubUrlTarget target) {
    // std::get_if returns null for the other alternative, so the std::get below handles the
    // repository case. The target is taken by value, which lets its strings be moved into the
    // command.
    if (auto* pr = std::get_if<GithubPrTarget>(&target))
        return palette::OpenGithubPrTarget{std::move(*pr)};
    return palette::OpenGithubRepoTarget{std::get<GithubRepoTarget>(std::move(target))};
}

// `parse_github_url` as a palette command: nothing when the text is no GitHub web link.
inline std::optional<GitPageCommand> parse_github_url_command(const QString& text) {
    // toStdString yields UTF-8, the encoding the parser trims in. The temporary string may end
    // with this statement because the target owns its strings. "github.com/o/r/pull/7/files"
    // becomes OpenGithubPrTarget with number 7 and open_files set; "github.com/o" has one segment
    // and gives nothing.
    auto target = parse_github_url(text.toStdString());
    if (!target) return std::nullopt;
    return github_target_command(std::move(*target));
}

} // namespace nubex::ui
