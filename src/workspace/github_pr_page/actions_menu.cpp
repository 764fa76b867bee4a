/*
 * Decides the header menu's rows in two steps without side effects: the pull request's state
 * becomes a small comparable record, and the record becomes the list of entries.
 */
#include "workspace/github_pr_page/actions_menu.h"

#include "workspace/github_pr_page/github_pr_types.h"

namespace nubex::workspace::github_pr_page {

ActionsMenuInputs actions_menu_inputs(const std::optional<api::GithubPullRequestDetails>& details,
                                      const std::optional<api::GithubPullRequestMergeReadiness>& readiness,
                                      bool updating_branch, bool draft_updating) {
    ActionsMenuInputs inputs;
    // Without details nothing counts as open; with them, any state but Closed does.
    const bool open = details && details->state != api::GithubPullRequestState::Closed;
    if (details)
        inputs.web_url = pull_request_web_url(details->repository.owner, details->repository.repo,
                                              details->number);
    inputs.can_update_branch = open;
    inputs.update_branch_in_flight = updating_branch;
    inputs.has_conflicts = has_merge_conflicts(readiness);
    inputs.draft_toggle_in_flight = draft_updating;
    // The details are read only when open holds, which implies they are loaded.
    inputs.draft_choice = !open ? 2 : details->draft ? 0 : 1;
    return inputs;
}

std::vector<ActionsMenuEntry> actions_menu_entries(const ActionsMenuInputs& inputs) {
    std::vector<ActionsMenuEntry> entries;
    if (inputs.web_url)
        entries.push_back({"View on GitHub", "icons/external-link.svg", false,
                           ActionsMenuAction::ViewOnGithub});
    // Conflicts or a running update disable this entry but keep it in the menu; a closed or
    // unloaded pull request removes it.
    if (inputs.can_update_branch)
        entries.push_back({"Update branch", "icons/git-merge.svg",
                           inputs.update_branch_in_flight || inputs.has_conflicts,
                           ActionsMenuAction::UpdateBranch});
    // The two draft entries exclude each other, so the menu has three rows at most. With choice 2,
    // neither is added.
    if (inputs.draft_choice == 0)
        entries.push_back({"Ready for review", "icons/git-pull-request-arrow.svg",
                           inputs.draft_toggle_in_flight, ActionsMenuAction::ReadyForReview});
    if (inputs.draft_choice == 1)
        entries.push_back({"Convert to draft", "icons/git-pull-request-draft.svg",
                           inputs.draft_toggle_in_flight, ActionsMenuAction::ConvertToDraft});
    return entries;
}

} // namespace nubex::workspace::github_pr_page
