/*
 * Turns the palette commands that belong to no single page into navigation, and ties a page
 * widget's ShowCommandPalette action to a palette of such commands. The action finds the widget's
 * root and opens the palette there; a chosen command comes back through on_command to
 * handle_general_command, which navigates, passes a GitHub target to a page handle or queues the
 * feedback dialog. The stores are captured by reference on this path, so they must outlive the
 * widget and its palette. is_general_command and handle_general_command name the same eight
 * command types and must be changed together.
 */
#include "workspace/services/page_commands.h"

#include <QPointer>
#include <QTimer>

#include <type_traits>

#include "api/request.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/stores.h"
#include "kit/root.h"
#include "ui/command_table.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/services/page.h"

namespace nubex::workspace {

namespace navigation {

void open_github_repo_target(fw::GlobalStores& stores, const ui::GithubRepoTarget& target) {
    GithubRepoPageHandle::open_repository(stores, target);
}

void open_github_pr_target(fw::GlobalStores& stores, const ui::GithubPrTarget& target) {
    GithubPrDetailsPageHandle::open_pull_request(stores, target);
}

void open_github_target(fw::GlobalStores& stores, const ui::GithubUrlTarget& target) {
    if (const auto* pr = std::get_if<ui::GithubPrTarget>(&target)) {
        open_github_pr_target(stores, *pr);
    } else {
        // Whatever is not a pull request is taken to be a repository: std::get throws for another
        // alternative, so a third kind of target needs its own branch.
        open_github_repo_target(stores, std::get<ui::GithubRepoTarget>(target));
    }
}

} // namespace navigation

bool is_general_command(const ui::GitPageCommand& command) {
    namespace p = ui::palette;
    return std::visit(
        [](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            // Types are compared exactly, so a command added to the variant counts as not general
            // until it is named here.
            return std::is_same_v<C, p::GoToGit> || std::is_same_v<C, p::GoToGithub> ||
                   std::is_same_v<C, p::OpenGithubRepoTarget> ||
                   std::is_same_v<C, p::OpenGithubPrTarget> || std::is_same_v<C, p::GoToGitConfig> ||
                   std::is_same_v<C, p::GoToSettings> || std::is_same_v<C, p::GoToAbout> ||
                   std::is_same_v<C, p::SendFeedback>;
        },
        command);
}

ui::PaletteAnswer handle_general_command(fw::GlobalStores& stores, const ui::GitPageCommand& command,
                                         const std::function<void()>& open_feedback) {
    namespace p = ui::palette;
    if (std::holds_alternative<p::GoToGit>(command)) {
        navigation::navigate(stores, "/git");
    } else if (std::holds_alternative<p::GoToGithub>(command)) {
        // The refresh needs both a stored handle and a page that is still alive, since QPointer
        // turns null when the page is deleted. The navigation below happens either way.
        if (auto home = stores.get<GithubPageHandle>(); home && home->page) home->page->refresh();
        navigation::navigate(stores, "/github");
    } else if (const auto* repo = std::get_if<p::OpenGithubRepoTarget>(&command)) {
        navigation::open_github_repo_target(stores, repo->target);
    } else if (const auto* pr = std::get_if<p::OpenGithubPrTarget>(&command)) {
        navigation::open_github_pr_target(stores, pr->target);
    } else if (std::holds_alternative<p::GoToGitConfig>(command)) {
        navigation::navigate(stores, "/git-config");
    } else if (std::holds_alternative<p::GoToSettings>(command)) {
        navigation::navigate(stores, "/settings");
    } else if (std::holds_alternative<p::GoToAbout>(command)) {
        navigation::navigate(stores, "/about");
    } else if (std::holds_alternative<p::SendFeedback>(command)) {
        // Not inside the palette's own confirm: the dialog opens once this update is over.
        if (open_feedback) QTimer::singleShot(0, open_feedback);
    } else {
        // Reached by the commands for which is_general_command is false. The text is the answer to
        // show; handled commands return nullopt.
        return QStringLiteral("Command not available.");
    }
    return std::nullopt;
}

namespace {

// Opens the palette of a page whose palette holds only the general rows in `root`'s dialog
// layer, with the navigation rows for `page` and the sign-in state.
ui::CommandPalette* show_general_command_palette(kit::Root& root, fw::GlobalStores& stores,
                                                 ui::PalettePageKind page,
                                                 std::function<void()> open_feedback) {
    ui::CommandPaletteOptions options;
    // The sign-in state is read once, while the options are built, and decides which rows this
    // palette gets.
    options.commands =
        ui::command_palette::navigation_commands(page, auth_state::is_signed_in(stores));
    options.on_command = std::make_shared<ui::PaletteOnCommand>(
        [&stores, open_feedback = std::move(open_feedback)](ui::GitPageCommand command) {
            return handle_general_command(stores, command, open_feedback);
        });
    return ui::open_command_palette(root, std::move(options));
}

} // namespace

void handle_general_command_palette(QWidget* page_widget, fw::GlobalStores& stores,
                                    ui::PalettePageKind page, FeedbackOpener open_feedback) {
    fw::on_action<ShowCommandPalette>(
        page_widget, [page_widget, &stores, page, open_feedback = std::move(open_feedback)] {
            // Looked up when the action fires, because a page widget registers this in its
            // constructor and may not be in a root yet.
            auto* root = kit::Root::of(page_widget);
            if (!root) return;
            // Without an opener a null function is passed on, and "Send Feedback" then counts as
            // handled but opens nothing.
            show_general_command_palette(*root, stores, page,
                                         open_feedback ? open_feedback(*root, stores) : nullptr);
        });
}

} // namespace nubex::workspace
