// The ways out of (or across) the pull-request page that need none of its controls: the
// command palette's entries and the routing of links clicked in its Markdown.

#include "workspace/github_pr_page/github_pr_page.h"

#include <variant>

#include "api/github_shared_assets.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/stores.h"
#include "markdown/core/inline_images.h"
#include "ui/github_url.h"
#include "workspace/github_pr_page/pr_links.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"

namespace nubex::workspace::github_pr_page {

// A row that depends on the local clone comes first, then the general navigation rows, which vary
// with the sign-in state. Keep the states tested here in step with run_palette_command(), which
// checks the clone's state again before it acts.
std::vector<ui::PaletteCommand> GithubPrDetailsPage::command_palette_commands() const {
    std::vector<ui::PaletteCommand> rows;
    switch (local_project_state()) {
    case LocalProjectState::OtherBranch:
        rows.push_back(*ui::command_row(40));
        break;
    case LocalProjectState::AtPrHead:
        // The row is built from the current setting, and running the command flips that setting,
        // so the rows have to be built anew after each toggle to match.
        rows.push_back(ui::unchanged_files_command(show_unchanged_files_));
        break;
    // These states add no row. They are listed by name with no default label, so a compiler that
    // checks enum switches can point here when a state is added.
    case LocalProjectState::Unavailable:
    case LocalProjectState::PrBranchNotAtHead:
    case LocalProjectState::PrBranchNotAtHeadWithChanges:
        break;
    }
    for (auto& row : ui::command_palette::navigation_commands(ui::PalettePageKind::GithubPr,
                                                              auth_state::is_signed_in(stores_)))
        rows.push_back(std::move(row));
    return rows;
}

// Returns an empty answer for the commands the page carries out itself, and otherwise whatever the
// general handler answers.
ui::PaletteAnswer GithubPrDetailsPage::run_palette_command(const ui::GitPageCommand& command,
                                                           const std::function<void()>& open_feedback) {
    namespace p = ui::palette;
    if (const auto* pr = std::get_if<p::OpenGithubPrTarget>(&command)) {
        // The opener's pair goes on only while both of its parts are non-blank.
        std::optional<GithubPrRef> origin;
        if (origin_ref_) origin = GithubPrRef::from_parts(origin_ref_->owner, origin_ref_->repo);
        PrOpenTarget target;
        target.open_files = pr->target.open_files;
        target.review_comment_id = pr->target.review_comment_id;
        open_pull_request(pr->target.owner, pr->target.repo, pr->target.number, std::move(origin),
                          target);
        return std::nullopt;
    }
    // Read afresh, since the clone may have changed after the rows were built. A branch switch or
    // a toggle that arrives in the wrong state is not run here; it falls through to the general
    // handler like any other command.
    const LocalProjectState clone = local_project_state();
    if (std::holds_alternative<p::SwitchToPrBranch>(command) &&
        clone == LocalProjectState::OtherBranch) {
        // Not inside the palette's confirm: the switch may ask first.
        fw::executor().post(this, [this] { switch_to_pr_branch(); });
        return std::nullopt;
    }
    if (std::holds_alternative<p::ToggleUnchangedFiles>(command) &&
        clone == LocalProjectState::AtPrHead) {
        set_show_unchanged_files(!show_unchanged_files_);
        return std::nullopt;
    }
    return handle_general_command(stores_, command, open_feedback);
}

// Tries the meanings of a link from the narrowest to the widest: an attachment, a commit of this
// pull request, a repository, then this or another pull request. False leaves the link to the
// caller. For a link to a review comment of this pull request, false can also come after the
// Changes tab has been brought forward, when the comment could not be found.
bool GithubPrDetailsPage::open_link(const std::string& url) {
    const std::string link(utf8::trim_whitespace(url));
    if (markdown::is_user_attachment_url(link)) {
        open_attachment(link);
        return true;
    }
    if (pr_ref_) {
        if (auto text = commit_text_from_link(link, pr_ref_->owner, pr_ref_->repo)) {
            // Only a commit in the loaded list can be selected. A link to any other commit, or one
            // clicked before the commits have arrived, goes on to the general URL parsing below.
            if (auto sha = find_commit_for_link(commits_, *text)) {
                if (active_tab_ != GithubPrTab::Changes) set_active_tab(GithubPrTab::Changes);
                select_commit(std::move(*sha));
                return true;
            }
        }
    }
    const auto target = ui::parse_github_url(link);
    if (!target) return false;
    if (const auto* repo = std::get_if<ui::GithubRepoTarget>(&*target)) {
        navigation::open_github_repo_target(stores_, *repo);
        return true;
    }
    // std::get throws for any other alternative, so a new kind of target needs a branch of its own
    // above this line.
    const auto& pr = std::get<ui::GithubPrTarget>(*target);
    // Owner and repo are compared without regard to ASCII case: on acme/tool number 7, a link to
    // Acme/Tool number 7 stays on this page and only changes the tab, while number 8 opens as
    // another pull request.
    const bool same = pr_ref_ && pr.number == pr_ref_->number &&
                      text_case::equal_ignoring_ascii_case(pr.owner, pr_ref_->owner) &&
                      text_case::equal_ignoring_ascii_case(pr.repo, pr_ref_->repo);
    if (same) {
        if (!pr.open_files) {
            if (active_tab_ != GithubPrTab::Overview) set_active_tab(GithubPrTab::Overview);
            return true;
        }
        if (active_tab_ != GithubPrTab::Changes) set_active_tab(GithubPrTab::Changes);
        if (!pr.review_comment_id) return true;
        // The tab is switched first, so the comment is looked for with the Changes tab already
        // active.
        return focus_pending_review_comment(pr.number, *pr.review_comment_id);
    }
    // Another pull request: the page and its route move together, so the back history can
    // return to the one shown now.
    std::optional<GithubPrRef> origin;
    if (origin_ref_) origin = GithubPrRef::from_parts(origin_ref_->owner, origin_ref_->repo);
    PrOpenTarget open;
    open.open_files = pr.open_files;
    open.review_comment_id = pr.review_comment_id;
    open_pull_request(pr.owner, pr.repo, pr.number, std::move(origin), open);
    return true;
}

// Only the latest click opens something: a second attachment replaces the task of the first, and
// opening another pull request cancels it.
void GithubPrDetailsPage::open_attachment(const std::string& url) {
    // The resolve request blocks; the address opens from its continuation, through the
    // platform's allow-list like every other outside link.
    attachment_slot_.replace(
        fw::spawn_blocking([api = api_, url] {
            return api::github_shared::attachment_link_target(api, url);
        }).then(this, [this](std::string target) { (void)platform_.open_url(target); }));
}

// Notes the comment as wanted, tries to focus it at once, and returns whether it was found or may
// still turn up. While the files are loading, an id that is not found stays pending and the answer
// is true. Once everything has loaded and there is at least one file, the same id is dropped and
// the answer is false.
bool GithubPrDetailsPage::focus_pending_review_comment(std::uint64_t number,
                                                       std::uint64_t comment_id) {
    // pr_ref_ is set before the details arrive, so a link to this pull request can get here while
    // details_ is still empty; it is then declined and nothing is left pending.
    if (!details_ || details_->number != number) return false;
    pending_review_comment_focus_ = comment_id;
    focus_review_comment_now();
    // Whether the id is still set after the attempt is what tells a comment not yet found from one
    // that was focused.
    const bool still_pending = pending_review_comment_focus_ == comment_id;
    const bool all_loaded = !review_comments_loading_ && !files_loading_ && !file_loading_;
    // An empty file map is not taken as proof of absence: it is also what a failed file load
    // leaves behind. The id then stays pending for a later load.
    if (still_pending && all_loaded && !files_by_path_.empty()) {
        // Everything this comment could be found in has arrived: it is not there.
        pending_review_comment_focus_.reset();
        notify();
        return false;
    }
    notify();
    return true;
}

} // namespace nubex::workspace::github_pr_page
