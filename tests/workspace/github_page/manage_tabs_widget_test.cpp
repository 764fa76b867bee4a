// The manage view and the list dialog with real mouse and key events: reordering by drag and
// drop, creating, editing and deleting lists, and the dialog's frame.

#include <QCheckBox>
#include <QFrame>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

#include "../../common/theme_colours.h"
#include "home_widget_support.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/tab_bar.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "workspace/config/config.h"
#include "workspace/github_page/manage_tabs_view.h"
#include "kit/popover.h"
#include "workspace/github_page/tab_dialog_widget.h"

namespace nubex::workspace::github_page {
namespace {

using namespace testing;

std::string order(const GithubPage& page) {
    std::string out;
    for (const auto& entry : page.pull_request_tabs()) out += entry.tab.name;
    return out;
}

class ManageTabsWidgetTest : public HomeWidgetFixture {
protected:
    // Three lists A, B, C before the page is built.
    void before_page() override {
        auto db = config::open_database();
        std::vector<GithubHomePullRequestTab> tabs;
        for (const char* name : {"A", "B", "C"}) tabs.push_back({std::string("id-") + name, name, {}});
        EXPECT_TRUE(config::save_github_home_pr_tabs(*db, tabs));
    }
    void SetUp() override {
        HomeWidgetFixture::SetUp();
        sign_in();
        settle();
        click(find<kit::TabBar>(QStringLiteral("github-home-pr-tabs"))->tab(3));
    }

    QWidget* handle(int i) const {
        return find(QStringLiteral("github-home-manage-drag-pr-tab%1").arg(i));
    }
    QWidget* card(int i) const { return find(QStringLiteral("github-home-manage-tab-row%1").arg(i)); }
    QWidget* end_zone() const { return find(QStringLiteral("github-home-manage-tab-end-drop-zone")); }

    // Presses on the handle of card `from`, moves over `target` and releases there.
    void drag(int from, QWidget* target) {
        QWidget* h = handle(from);
        ASSERT_TRUE(h && target);
        QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, QPoint(4, 6));
        settle();
        const QPoint over = target->rect().center();
        QTest::mouseMove(target, over);
        settle();
        dragged_over_style_ = target->styleSheet();
        EXPECT_NE(widget_->manage_view()->drag_preview(), nullptr);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, over);
        settle();
    }

    QString dragged_over_style_;
};

TEST_F(ManageTabsWidgetTest, CardsShowTheirSummaryAndDragAndDropReorders) {
    EXPECT_TRUE(widget_->manage_view()->isVisible());
    ASSERT_NE(card(2), nullptr);
    ASSERT_NE(end_zone(), nullptr);
    QStringList texts;
    for (auto* name : card(0)->findChildren<kit::ElidedLabel*>()) texts << name->text();
    for (auto* label : card(0)->findChildren<kit::Label*>()) texts << label->text();
    EXPECT_EQ(texts, (QStringList{"A", "All open pull requests"}));

    (void)root_->grab().toImage().save(artifact(QStringLiteral("github_home_manage_tabs.png")));
    const QString drop_colour = kit::theme().colors().drag_border.css();
    drag(2, card(0)); // C onto A: C goes before A
    EXPECT_EQ(order(*page_), "CAB");
    EXPECT_TRUE(dragged_over_style_.contains(drop_colour));
    EXPECT_EQ(widget_->manage_view()->drag_preview(), nullptr);
    drag(1, end_zone()); // A to the end
    EXPECT_EQ(order(*page_), "CBA");
    drag(0, card(1)); // onto the card below it: no change
    EXPECT_EQ(order(*page_), "CBA");
    drag(1, card(1)); // onto its own card: no change, and its own card is not highlighted
    EXPECT_EQ(order(*page_), "CBA");
    EXPECT_FALSE(dragged_over_style_.contains(drop_colour));
    // The order was stored, and a restart reads it back.
    settle();
    std::string stored;
    for (const auto& tab : config::load_github_home_pr_tabs()) stored += tab.name;
    EXPECT_EQ(stored, "CBA");
}

// The list dialog may be open while the theme switches between light and dark: nothing in it
// keeps a colour of the theme it was opened in (its body's background, its texts, its error).
TEST_F(ManageTabsWidgetTest, TheListDialogTakesTheColoursOfAThemeSwitchedToWhileItIsOpen) {
    click(button(QStringLiteral("github-home-manage-add-pr-tab")));
    auto* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    click(button(QStringLiteral("github-tab-submit")));
    ASSERT_EQ(find<kit::Label>(QStringLiteral("github-tab-error"))->text(), "List name is required.");
    nubex::testing::DarkThemeScope dark;
    settle();
    EXPECT_EQ(nubex::testing::light_colours_left(*dialog), std::vector<std::string>{});
    EXPECT_EQ(find<kit::Label>(QStringLiteral("github-tab-error"))->palette().color(QPalette::WindowText),
              kit::theme().danger_text().to_qcolor());
}

TEST_F(ManageTabsWidgetTest, AddListOpensTheDialogThatCreatesAList) {
    click(button(QStringLiteral("github-home-manage-add-pr-tab")));
    auto* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(find<kit::Label>(QStringLiteral("github-tab-dialog-title"))->text(), "Create Pull Request List");
    EXPECT_EQ(button(QStringLiteral("github-tab-submit"))->label(), "Create list");
    auto* name = find<kit::TextInput>(QStringLiteral("github-tab-name"));
    EXPECT_TRUE(name->has_input_focus());
    EXPECT_TRUE(find(QStringLiteral("github-tab-labels-hint"))->isVisible());

    // Submitting without a name shows the error and keeps the dialog.
    click(button(QStringLiteral("github-tab-submit")));
    auto* error = find<kit::Label>(QStringLiteral("github-tab-error"));
    EXPECT_EQ(error->text(), "List name is required.");
    // Drawn in the solid danger colour: the danger background is a faint wash, unreadable as text.
    EXPECT_EQ(error->palette().color(QPalette::WindowText), kit::theme().danger_text().to_qcolor());
    EXPECT_EQ(error->palette().color(QPalette::WindowText).alpha(), 255);
    EXPECT_EQ(root_->top_dialog(), dialog);

    name->focus_input();
    type(QStringLiteral("My web work"));
    find<kit::TextInput>(QStringLiteral("github-tab-repo-input"))->focus_input();
    type(QStringLiteral("web"));
    click(button(QStringLiteral("github-tab-repo-suggestion-acme/web")));
    ASSERT_NE(button(QStringLiteral("github-tab-repo-remove-acme/web")), nullptr);
    EXPECT_FALSE(find(QStringLiteral("github-tab-labels-hint"))->isVisible());
    // The filter options of acme/web arrived: label suggestions show.
    click(button(QStringLiteral("github-tab-label-suggestion-bug")));
    find<kit::TextInput>(QStringLiteral("github-tab-author-input"))->focus_input();
    type(QStringLiteral("grace"));
    press(Qt::Key_Return);
    ASSERT_NE(button(QStringLiteral("github-tab-author-remove-grace")), nullptr);
    auto* drafts = find<QCheckBox>(QStringLiteral("github-tab-include-drafts"));
    EXPECT_TRUE(drafts->isChecked());
    drafts->setFocus();
    press(Qt::Key_Space);
    click(button(QStringLiteral("github-tab-submit")));
    EXPECT_EQ(root_->dialog_count(), 0);

    ASSERT_EQ(page_->pull_request_tabs().size(), 4u);
    const auto& tab = page_->pull_request_tabs().back().tab;
    EXPECT_EQ(tab.name, "My web work");
    EXPECT_EQ(tab.filters.repos, (std::vector<std::string>{"acme/web"}));
    EXPECT_EQ(tab.filters.labels, (std::vector<std::string>{"bug"}));
    EXPECT_EQ(tab.filters.authors, (std::vector<std::string>{"grace"}));
    EXPECT_FALSE(tab.filters.include_drafts);
    // The new list is active and fetched.
    EXPECT_EQ(page_->active_pull_request_tab_id(), tab.id);
    EXPECT_TRUE(page_->pull_request_tabs().back().loaded);
}

TEST_F(ManageTabsWidgetTest, EditOpensTheCardsListAndDeleteAsksFirst) {
    click(button(QStringLiteral("github-home-manage-edit-pr-tab1")));
    ASSERT_NE(root_->top_dialog(), nullptr);
    EXPECT_EQ(find<kit::Label>(QStringLiteral("github-tab-dialog-title"))->text(), "Edit Pull Request List");
    EXPECT_EQ(button(QStringLiteral("github-tab-submit"))->label(), "Save changes");
    EXPECT_EQ(find<kit::TextInput>(QStringLiteral("github-tab-name"))->text(), "B");
    click(button(QStringLiteral("github-tab-cancel")));
    EXPECT_EQ(root_->dialog_count(), 0);

    click(button(QStringLiteral("github-home-manage-delete-pr-tab1")));
    auto* confirm = root_->top_dialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), "Delete pull request list?");
    EXPECT_NE(confirm->findChild<kit::Label*>(), nullptr);
    click(button(QStringLiteral("dialog-confirm")));
    EXPECT_EQ(order(*page_), "AC");
    EXPECT_EQ(root_->dialog_count(), 0);
}

TEST_F(ManageTabsWidgetTest, SavingAnEditedListKeepsTheManageViewWithTheFocusOnItsCard) {
    click(button(QStringLiteral("github-home-manage-edit-pr-tab1")));
    ASSERT_NE(root_->top_dialog(), nullptr);
    auto* name = find<kit::TextInput>(QStringLiteral("github-tab-name"));
    name->editor()->setFocus();
    QTest::keyClicks(name->editor(), QStringLiteral(" renamed"));
    click(button(QStringLiteral("github-tab-submit")));
    settle();
    EXPECT_EQ(root_->dialog_count(), 0);
    EXPECT_EQ(page_->pull_request_tabs()[1].tab.name, "B renamed");
    EXPECT_TRUE(page_->manage_view_shown());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "github-home-manage-edit-pr-tab1");
}

TEST_F(ManageTabsWidgetTest, TheDialogIs680WideAndTakes85PercentOfALowWindow) {
    click(button(QStringLiteral("github-home-manage-add-pr-tab")));
    auto* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    settle();
    (void)root_->grab().toImage().save(artifact(QStringLiteral("github_home_tab_dialog.png")));
    // A window narrower than the dialog keeps the dialog's width.
    root_->resize(600, 900);
    settle();
    EXPECT_EQ(dialog->width(), 680);
    EXPECT_EQ(dialog->height(), static_cast<int>(900 * 0.85));
    root_->resize(1400, 1000);
    settle();
    EXPECT_LT(dialog->height(), static_cast<int>(1000 * 0.85));
    root_->resize(1400, 950);
    settle();
    EXPECT_EQ(dialog->height(), static_cast<int>(950 * 0.85));
    // Signing out closes it with the rest of the account's view.
    sign_out();
    settle();
    EXPECT_EQ(root_->dialog_count(), 0);
}

TEST_F(ManageTabsWidgetTest, TheDialogShowsTheFieldInErrorAndChipsKeepTheBodyAndTheFocus) {
    root_->resize(1000, 700);
    settle();
    click(button(QStringLiteral("github-home-manage-add-pr-tab")));
    ASSERT_NE(root_->top_dialog(), nullptr);
    auto* body = find<QScrollArea>(QStringLiteral("github-home-pull-request-tab-dialog-scroll"));
    ASSERT_NE(body, nullptr);
    QScrollBar* bar = body->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0); // the body scrolls at this size
    const auto shown_in_body = [body](QWidget* w) {
        const QRect r(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
        return body->viewport()->rect().contains(r);
    };

    // Create with no name, scrolled to the bottom: the body scrolls back to the name, which
    // takes the keyboard.
    bar->setValue(bar->maximum());
    settle();
    auto* name = find<kit::TextInput>(QStringLiteral("github-tab-name"));
    ASSERT_FALSE(shown_in_body(name));
    click(button(QStringLiteral("github-tab-submit")));
    EXPECT_EQ(find<kit::Label>(QStringLiteral("github-tab-error"))->text(), "List name is required.");
    EXPECT_TRUE(shown_in_body(name));
    EXPECT_TRUE(name->has_input_focus());
    type(QStringLiteral("Web"));

    // Choosing suggestions keeps the body where it was and the keyboard in the field's input.
    auto* repos = find<kit::TextInput>(QStringLiteral("github-tab-repo-input"));
    repos->focus_input();
    type(QStringLiteral("acme"));
    click(button(QStringLiteral("github-tab-repo-suggestion-acme/web")));
    EXPECT_TRUE(repos->has_input_focus());
    auto* labels = find<kit::TextInput>(QStringLiteral("github-tab-label-input"));
    labels->focus_input();
    settle();
    body->ensureWidgetVisible(labels);
    bar->setValue(std::min(bar->maximum(), bar->value() + 40));
    settle();
    for (const char* label : {"bug", "docs"}) {
        SCOPED_TRACE(label);
        auto* suggestion = button(QStringLiteral("github-tab-label-suggestion-") + QLatin1String(label));
        ASSERT_NE(suggestion, nullptr);
        const int before = bar->value();
        click(suggestion);
        EXPECT_EQ(bar->value(), before);
        EXPECT_TRUE(labels->has_input_focus());
        EXPECT_NE(button(QStringLiteral("github-tab-label-remove-") + QLatin1String(label)), nullptr);
    }
    // Removing a chip leaves the keyboard in the same input.
    click(button(QStringLiteral("github-tab-label-remove-bug")));
    EXPECT_TRUE(labels->has_input_focus());

    // The review select's list is as tall as its five items.
    auto* review = button(QStringLiteral("github-tab-review-status"));
    body->ensureWidgetVisible(review);
    settle();
    click(review);
    auto* popover = find<kit::Popover>(QStringLiteral("dropdown-select-popover:github-tab-review-status"));
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->is_open());
    auto* rows = popover->findChild<QListView*>();
    ASSERT_NE(rows, nullptr);
    const int content = 5 * rows->sizeHintForRow(0);
    EXPECT_GE(rows->height(), content);
    EXPECT_LE(rows->height(), content + 2 * rows->frameWidth() + 2);
    (void)root_->grab().toImage().save(artifact(QStringLiteral("github_home_tab_dialog_review_1000.png")));
}

} // namespace
} // namespace nubex::workspace::github_page
