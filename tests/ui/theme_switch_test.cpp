// The ui's pieces that show a colour of the theme follow a switch between light and dark made
// while they show, whatever state they were built in.

#include <functional>
#include <string>
#include <vector>

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "../common/theme_colours.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "ui/reaction_bar.h"
#include "ui/status.h"
#include "ui_test_support.h"

namespace nubex::ui {
namespace {

using namespace testing;

TEST(UiThemeSwitch, APieceBuiltInTheLightThemeKeepsNoneOfItsColoursInTheDark) {
    struct Case {
        const char* name;
        // A function and not a ready widget, because each piece has to be built on the page of its
        // own root, while the light theme is still in use.
        std::function<QWidget*(QWidget& page)> build;
    };
    const Case cases[] = {
        {"a reaction bar with an error",
         [](QWidget& page) -> QWidget* {
             auto* bar = new ReactionBar(QStringLiteral("issue-1-reactions"), &page);
             bar->set_subject_id("I_1")
                 .set_options(github_reaction_options())
                 .set_error(QStringLiteral("Could not add the reaction."));
             return bar;
         }},
        {"an alert in a colour of its own for light and dark",
         [](QWidget& page) -> QWidget* {
             // The colour is given as a function of the theme, so it can be asked again after the
             // switch; a plain colour value would stay the light one.
             return new StatusAlert(
                 QStringLiteral("commit-operation-error"),
                 [](const kit::Theme& t) { return t.colors().danger; },
                 QStringLiteral("Operation failed"), &page);
         }},
        {"a tag in the error text colour",
         [](QWidget& page) -> QWidget* {
             // The constructor gets a fixed colour taken from the theme of the moment. The role
             // set next names the theme member to read it from, which lets the tag follow a
             // switch.
             auto* tag = new StatusTag(kit::theme().danger_text(), QStringLiteral("3"), &page);
             tag->set_color_role(&kit::Theme::danger_text);
             return tag;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Root root;
        root.resize(600, 400);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(c.build(*page));
        layout->addStretch(1);
        root.set_view(page);
        show_window(root);
        // Must come after the window is shown and before the dark scope starts, as it notes the
        // light colours held at this moment. At the end of the pass the dark scope is destroyed
        // first and the root last.
        const nubex::testing::LightColoursHeld before(root);
        const nubex::testing::DarkThemeScope dark;
        pump();
        // Comparing with an empty list, and not just testing for emptiness, makes a failure print
        // what was left over.
        EXPECT_EQ(before.left(root), std::vector<std::string>{});
    }
}

} // namespace
} // namespace nubex::ui
