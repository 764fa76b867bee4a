#pragma once

// The entries of the header's actions menu, decided from a small record the page root builds
// when it draws the header. No Qt here; the view turns the entries into menu rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/pull_requests.h"

namespace nubex::workspace::github_pr_page {

// What the menu is built from, captured when the header is drawn.
struct ActionsMenuInputs {
    std::optional<std::string> web_url; // the pull request on GitHub's web site, once loaded
    bool can_update_branch = false;     // loaded and not closed
    bool update_branch_in_flight = false;
    bool has_conflicts = false;         // mergeable state "dirty"
    bool draft_toggle_in_flight = false;
    // 0 offers "Ready for review" (an open draft), 1 "Convert to draft" (open, not a draft),
    // 2 neither (not loaded, or closed).
    std::uint8_t draft_choice = 2;
    bool operator==(const ActionsMenuInputs&) const = default;
};

ActionsMenuInputs actions_menu_inputs(const std::optional<api::GithubPullRequestDetails>& details,
                                      const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                                      bool updating_branch, bool draft_updating);

enum class ActionsMenuAction : std::uint8_t { ViewOnGithub, UpdateBranch, ReadyForReview, ConvertToDraft };

struct ActionsMenuEntry {
    std::string label;
    std::string icon;
    bool disabled = false;
    ActionsMenuAction action = ActionsMenuAction::ViewOnGithub;
    bool operator==(const ActionsMenuEntry&) const = default;
};

// The entries in their order; those whose condition fails are left out.
std::vector<ActionsMenuEntry> actions_menu_entries(const ActionsMenuInputs& inputs);

} // namespace nubex::workspace::github_pr_page
