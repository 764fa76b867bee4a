// A theme switched to while a page shows reaches everything on it: no text, fill, drawing or
// style sheet keeps a colour of the old theme, on any page (the title and × after a
// switch to dark were white on white).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

#include "common/theme_colours.h"
#include "every_page_window.h"
#include "git/interactive_rebase.h"
#include "kit/theme.h"
#include "ui/status.h"
#include "workspace/github_page/github_page.h"
#include "workspace/navigation/auth_state.h"

namespace nubex::workspace::testing {
namespace {

class ThemeSwitchTest : public EveryPageWindow {
  protected:
    void SetUp() override {
        EveryPageWindow::SetUp();
        // As the program does: a changed theme restyles the whole application.
        QObject::connect(&kit::theme(), &kit::Theme::changed, root_,
                         [] { kit::theme().apply(*qApp); });
    }

    // Shows `page` in the light theme, switches to dark and lists what kept a light colour.
    std::string light_colours_left_after(const Page& page) {
        kit::theme().set_mode(kit::ThemeMode::Light);
        page.show();
        let_it_settle();
        const nubex::testing::LightColoursHeld before(*root_);
        const nubex::testing::DarkThemeScope dark;
        settle();
        // What a view dropped on the switch goes with the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The detached-HEAD notice is the kit's blue at shade 600 in both themes, which is the
        // light theme's link colour.
        const kit::Hsla blue_600 = kit::hsl_deg(221, 83, 53);
        const std::vector<nubex::testing::SameInBothThemes> same = {
            {QStringLiteral("commit-detached-head-info"), blue_600},
            {QStringLiteral("commit-detached-head-info"), ui::status_alert_tint(blue_600)},
        };
        std::string left;
        for (const std::string& place : before.left(*root_, same))
            left += "\n  " + place;
        return left;
    }
};

TEST_F(ThemeSwitchTest, EveryPageTakesTheColoursOfADarkThemeSwitchedToWhileItShows) {
    for (const Page& page : every_page()) {
        SCOPED_TRACE(page.name);
        const std::string left = light_colours_left_after(page);
        EXPECT_EQ(left, "") << "kept a colour of the light theme:" << left;
    }
}

// What a page shows only in some states: the sign-in card's reason, the interactive rebase
// plan.
TEST_F(ThemeSwitchTest, WhatAPageShowsInSomeStatesOnlyTakesTheColoursOfADarkThemeToo) {
    const Page states[] = {
        {"GitHub home after the program ended the session",
         [this] {
             auth_state::set_auth_state(stores_, auth_state::Unauthenticated{std::string(
                                                     github_page::SESSION_ENDED_REASON)});
             go_to("/github");
         }},
        {"Git page planning an interactive rebase",
         [this] {
             open_repository();
             // A rebase of the last two commits is planned on a clean work tree.
             const auto dir = (config::testing::ConfigFolder::root_ / "repo").string();
             for (const char* message : {"Second commit", "Third commit"}) {
                 std::ofstream(std::filesystem::path(dir) / message) << "x\n";
                 for (const std::vector<std::string>& args :
                      {std::vector<std::string>{"add", "-A"},
                       std::vector<std::string>{"-c", "user.name=Test", "-c",
                                                "user.email=test@example.com", "commit", "-q", "-m",
                                                message}}) {
                     const auto run = git::run_git(dir, args);
                     ASSERT_TRUE(run && run->exit_code == 0) << args.front();
                 }
             }
             git_page().reload_status();
             settle();
             const auto mode = git::InteractiveRebaseMode::last_commits(2);
             auto commits = git::list_interactive_rebase_commits(dir, mode);
             ASSERT_TRUE(commits && !commits->empty());
             git_page().start_interactive_rebase(mode, std::move(*commits));
             settle();
             ASSERT_NE(find(QStringLiteral("interactive-rebase-todo-view")), nullptr)
                 << git_page().status_message().value_or("");
         }},
    };
    for (const Page& state : states) {
        SCOPED_TRACE(state.name);
        const std::string left = light_colours_left_after(state);
        EXPECT_EQ(left, "") << "kept a colour of the light theme:" << left;
    }
}

} // namespace
} // namespace nubex::workspace::testing
