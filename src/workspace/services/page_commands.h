#pragma once

#include <functional>

#include "ui/command_palette.h"
#include "ui/github_url.h"
#include "workspace/navigation/navigation.h"

namespace nubex::fw {
class GlobalStores;
}
namespace nubex::kit {
class Root;
}
class QWidget;

namespace nubex::workspace {

namespace navigation {
// Opens a repository target on the repository page (its Overview, pull requests or issues).
void open_github_repo_target(fw::GlobalStores& stores, const ui::GithubRepoTarget& target);
// Opens a pull-request target on the pull-request page.
void open_github_pr_target(fw::GlobalStores& stores, const ui::GithubPrTarget& target);
// Either of the two, as a parsed GitHub address names it.
void open_github_target(fw::GlobalStores& stores, const ui::GithubUrlTarget& target);
} // namespace navigation

// The navigation rows and "Send Feedback": the commands every page's palette handles alike.
bool is_general_command(const ui::GitPageCommand& command);

// The command handler of a page whose palette holds only the general navigation rows (the
// settings, about and Git Config pages): the navigation commands go where they say (the page's
// own is a no-op), "Send Feedback" runs `open_feedback` after the current update, every other
// command is answered "Command not available.".
ui::PaletteAnswer handle_general_command(fw::GlobalStores& stores, const ui::GitPageCommand& command,
                                         const std::function<void()>& open_feedback);

// Makes what "Send Feedback" runs in a root: the feedback dialog lives above the services, so
// the pages hand it in.
using FeedbackOpener =
    std::function<std::function<void()>(kit::Root& root, fw::GlobalStores& stores)>;

// Makes `workspace::ShowCommandPalette` on `page_widget` open that palette in the widget's
// root, with "Send Feedback" running what `open_feedback` makes for that root.
void handle_general_command_palette(QWidget* page_widget, fw::GlobalStores& stores,
                                    ui::PalettePageKind page, FeedbackOpener open_feedback);

} // namespace nubex::workspace
