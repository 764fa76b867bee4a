// The people column and the people and label editors inside the running page: long reviewer
// lists stay within the column, the editors stay within the window and do not move, and the
// keyboard focus stays where several people or labels are added one after the other.

#include <QDir>
#include <QScrollArea>
#include <QKeySequence>
#include <QScrollBar>

#include "kit/button.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "kit/widget_list.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_people_column.h"
#include "workspace/github_pr_page/overview/overview_status.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// Drives the running pull request page through real clicks and key presses, then checks the
// geometry, text and focus of the widgets that result. Each test first calls
// open_with_reviewers(), which serves a made-up pull request, opens it and scrolls the list to its
// first row. Widgets are then found by object name with shown() and compared in the root window's
// coordinates through in_root(). Expected counts come from the page's own data, so the widgets are
// checked against what was loaded. Some tests also save pictures, on which no expectation depends.
class OverviewPeopleTest : public PrWidgetFixture {
protected:
    PrOverview& overview() const { return page_->overview(); }
    kit::WidgetList* list() const { return widget_->overview_tab()->overview()->list(); }
    // Opens pull request `number` with `reviewers` requested reviewers (bob and more).
    void open_with_reviewers(std::uint64_t number, std::size_t reviewers) {
        // Works on a copy, so the fixture's small_ options stay as they were for later calls.
        test::PrFixtureOptions o = small_;
        // Bob is already one of the requested reviewers, so 31 asks for 30 extra and 1 asks for
        // none. The count is unsigned: `reviewers` must be at least 1, or the subtraction wraps to
        // a huge number.
        o.extra_reviewers = reviewers - 1;
        serve(o, number);
        open(*page_, number);
        settle();
        list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
        settle();
    }
    // Returns the first visible match and passes over hidden widgets with the same object name.
    // The result is null when none is visible, so callers assert on it before use.
    template <typename T = QWidget> T* shown(const QString& id) const {
        for (auto* w : root_->findChildren<T*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // The person's name in `line` shows on one line, cut at its end, whole in its tooltip.
    static void expect_cut_at_its_end(QWidget* line) {
        auto* name = line->findChild<kit::ElidedLabel*>(QStringLiteral("pr-person-name"));
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->shown_text().endsWith(QChar(0x2026))) << name->shown_text().toStdString();
        // Dropping the last character removes the ellipsis, and what remains must be a prefix of
        // the full name. A name cut in its middle or at its start would fail here.
        EXPECT_TRUE(name->text().startsWith(name->shown_text().chopped(1)));
        // Less than two text lines high means that the name has not wrapped.
        EXPECT_LT(name->height(), 2 * name->fontMetrics().height());
    }
    // Puts widgets with different parents into one coordinate system so that their edges can be
    // compared. Qt's mapTo() needs `w` to be a descendant of the root, which therefore holds for
    // the popovers too.
    QRect in_root(QWidget* w) const { return QRect(w->mapTo(root_.get(), QPoint(0, 0)), w->size()); }
    void save(const QString& name) {
        QDir().mkpath(QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS));
        root_->grab().save(QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS "/") + name + QStringLiteral(".png"));
    }
};

} // namespace

TEST_F(OverviewPeopleTest, ManyReviewersStayInTheirColumnAndMoreOpensEveryName) {
    struct Case {
        std::uint64_t number;
        std::size_t reviewers;
    };
    // Each case has its own pull request number, so the second one opens another pull request
    // instead of showing the first again.
    for (const Case c : {Case{31, 31}, Case{150, 150}}) {
        open_with_reviewers(c.number, c.reviewers);
        for (const QSize size : {QSize(1200, 800), QSize(1000, 700)}) {
            SCOPED_TRACE(c.reviewers);
            SCOPED_TRACE(size.width());
            // The smaller size comes last, so the popover checks after this loop run in the 1000
            // by 700 window.
            root_->resize(size);
            settle();
            auto* chips = shown(QStringLiteral("pr-reviewers-chips"));
            ASSERT_NE(chips, nullptr);
            // The change size is whole, and ends left of the people column.
            kit::ElidedLabel* size_label = nullptr;
            // The change size is recognised by its text, a leading minus sign. Another visible
            // elided label starting with one would be picked up instead if it came later, since
            // the last match wins.
            for (auto* l : root_->findChildren<kit::ElidedLabel*>())
                if (l->isVisible() && l->text().startsWith(QLatin1Char('-'))) size_label = l;
            ASSERT_NE(size_label, nullptr);
            // Equal texts mean that nothing was elided.
            EXPECT_EQ(size_label->shown_text(), size_label->text());
            EXPECT_LE(chips->width(), PEOPLE_COLUMN_WIDTH);
            EXPECT_LT(in_root(size_label).right(), in_root(chips).left());
            EXPECT_LE(in_root(chips).right(), root_->width());

            // Two rows of avatars, then "+N more" for the rest: the requested reviewers and
            // those who reviewed without being asked.
            const int people = static_cast<int>(
                collect_reviewers(overview().details()->requested_reviewers,
                                  overview().conversation().reviews(), "alice")
                    .size());
            // People who reviewed without being asked add to the requested ones, so the total may
            // exceed the case's number but not fall below it.
            ASSERT_GE(people, static_cast<int>(c.reviewers));
            int avatars = 0;
            // Each visible widget with the prefix adds one, so no part inside an avatar may have a
            // name that starts the same way.
            for (auto* w : chips->findChildren<QWidget*>())
                avatars += w->isVisible() && w->objectName().startsWith(QStringLiteral("github-pr-reviewer-"));
            EXPECT_EQ(avatars, 14);
            auto* more = shown<kit::Button>(QStringLiteral("pr-reviewers-more"));
            ASSERT_NE(more, nullptr);
            // With 31 people, 14 are shown as avatars and the button must read "+17 more".
            EXPECT_EQ(more->label(), QStringLiteral("+%1 more").arg(people - 14));
            // Light comes last, so the picture of the full list below is taken in that theme.
            for (auto mode : {kit::ThemeMode::Dark, kit::ThemeMode::Light}) {
                kit::theme().set_mode(mode);
                kit::theme().apply(*qApp);
                settle();
                save(QStringLiteral("people-%1-reviewers-%2x%3-%4")
                         .arg(c.reviewers)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(mode == kit::ThemeMode::Dark ? "dark" : "light"));
            }
        }

        // "+N more" lists everyone, in a list that scrolls within the window.
        click(shown(QStringLiteral("pr-reviewers-more")));
        auto* all = shown<kit::Popover>(QStringLiteral("pr-reviewers-all-popover"));
        ASSERT_NE(all, nullptr);
        int listed = 0;
        // Rows scrolled out of view still count, because Qt's visibility does not consider
        // clipping. The popover's own name has this prefix as well, but findChildren() does not
        // return the object it is called on.
        for (auto* w : all->findChildren<QWidget*>())
            listed += w->isVisibleTo(all) && w->objectName().startsWith(QStringLiteral("pr-reviewers-all-"));
        EXPECT_EQ(listed, static_cast<int>(collect_reviewers(overview().details()->requested_reviewers,
                                                             overview().conversation().reviews(), "alice")
                                               .size()));
        EXPECT_TRUE(root_->rect().contains(in_root(all)));
        QWidget* team = nullptr;
        for (auto* w : all->findChildren<QWidget*>(
                 QStringLiteral("pr-reviewers-all-platform-infrastructure-and-developer-experience-team-5")))
            if (w->isVisibleTo(all)) team = w;
        ASSERT_NE(team, nullptr);
        expect_cut_at_its_end(team);
        save(QStringLiteral("people-%1-reviewers-everyone").arg(c.reviewers));
        // Closes the popover before the next case opens its pull request.
        QTest::keyClick(all, Qt::Key_Escape);
        settle();
    }
}

TEST_F(OverviewPeopleTest, TheReviewersEditorScrollsItsListBelowItsTrigger) {
    open_with_reviewers(31, 31);
    for (const QSize size : {QSize(1200, 800), QSize(1000, 700)}) {
        SCOPED_TRACE(size.width());
        root_->resize(size);
        settle();
        auto* trigger = shown(QStringLiteral("pr-reviewers-edit"));
        ASSERT_NE(trigger, nullptr);
        click(trigger);
        auto* popover = shown<kit::Popover>(QStringLiteral("pr-reviewers-popover"));
        ASSERT_NE(popover, nullptr);
        // Below its trigger, not over the page's header and the title bar, and inside the window.
        EXPECT_GT(in_root(popover).top(), in_root(trigger).bottom());
        EXPECT_TRUE(root_->rect().contains(in_root(popover)));
        auto* scroll = popover->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        // The list must really overflow. With a maximum of 0, the expected values below would all
        // be 0 and the key checks would prove nothing.
        EXPECT_GT(bar->maximum(), 0);
        // From a control in the list, the keys of a scrolled text scroll it.
        kit::Button* first = nullptr;
        for (auto* b : scroll->widget()->findChildren<kit::Button*>())
            if (!first && b->isVisible()) first = b;
        ASSERT_NE(first, nullptr);
        // The keys start from a button inside the list, so they have to reach the scroll area from
        // a focused child.
        first->setFocus();
        // The order matters, as each key starts where the previous one left the bar. Page Down
        // follows a Home, so it moves from 0 by one page step, or to the end if that is nearer: a
        // step of 300 with a maximum of 200 gives 200. The maximum is read once here, so the list
        // must keep its height while the keys are sent.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int value;
        } keys[] = {{Qt::Key_End, Qt::NoModifier, bar->maximum()},
                    {Qt::Key_Home, Qt::NoModifier, 0},
                    {Qt::Key_End, Qt::ControlModifier, bar->maximum()},
                    {Qt::Key_Home, Qt::ControlModifier, 0},
                    {Qt::Key_PageDown, Qt::NoModifier, std::min(bar->pageStep(), bar->maximum())},
                    {Qt::Key_PageUp, Qt::NoModifier, 0}};
        for (const auto& k : keys) {
            SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
            QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
            // Read straight after the key, without settling, so the bar has to jump to its value
            // at once.
            EXPECT_EQ(bar->value(), k.value);
        }
        // The long team name is cut at its end on one line, never broken inside a word.
        auto* remove = popover->findChild<QWidget*>(
            QStringLiteral("pr-reviewer-remove-platform-infrastructure-and-developer-experience-team-5"));
        ASSERT_NE(remove, nullptr);
        // The name label is looked up from the row that holds the remove button.
        expect_cut_at_its_end(remove->parentWidget());
        save(QStringLiteral("people-31-reviewers-editor-%1x%2").arg(size.width()).arg(size.height()));
        QTest::keyClick(popover, Qt::Key_Escape);
        settle();
    }
}

TEST_F(OverviewPeopleTest, AddingKeepsTheFocusInTheInputAndTheLabelsEditorInPlace) {
    open_with_reviewers(42, 1);
    // The paths carry the number opened above; change them together.
    backend_.on("POST", "/github/pr/42/requested-reviewers", test::FakeReply(201, "{}"));
    backend_.on("POST", "/github/pr/42/assignees", test::FakeReply(201, "{}"));
    backend_.on("POST", "/github/pr/42/labels", test::FakeReply(200, "{}"));
    struct Case {
        const char* trigger;
        const char* input;
        const char* popover;
        const char* first;   // typed, then Enter
        const char* second;  // a suggestion clicked
    };
    const Case cases[] = {
        {"pr-reviewers-edit", "pr-reviewer-input", "pr-reviewers-popover", "carol",
         "pr-reviewer-suggestion-"},
        {"pr-assignees-edit", "pr-assignee-input", "pr-assignees-popover", "carol",
         "pr-assignee-suggestion-"},
        {"pr-labels-edit-inline", "pr-label-input", "pr-labels-popover", "bug", "pr-label-suggestion-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // An earlier round may have left the list elsewhere, and the trigger has to be visible for
        // shown() to find it.
        list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
        settle();
        click(shown(QString::fromLatin1(c.trigger)));
        auto* popover = shown<kit::Popover>(QString::fromLatin1(c.popover));
        ASSERT_NE(popover, nullptr);
        // Taken before anything is added, as the reference for both additions.
        const int left = in_root(popover).left();
        auto* input = shown<kit::TextInput>(QString::fromLatin1(c.input));
        ASSERT_NE(input, nullptr);
        QTest::keyClicks(input->editor(), QString::fromLatin1(c.first));
        QTest::keyClick(input->editor(), Qt::Key_Return);
        settle();
        // `input` and `popover` are the pointers found before the addition, so the editor must
        // keep these widgets alive and not build new ones when its data changes.
        EXPECT_TRUE(input->has_input_focus()) << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(in_root(popover).left(), left);

        kit::Button* suggestion = nullptr;
        // Looked up only after the first addition, so the editor must still offer a suggestion
        // then. The last visible match is used.
        for (auto* b : popover->findChildren<kit::Button*>())
            if (b->isVisible() && b->objectName().startsWith(QString::fromLatin1(c.second))) suggestion = b;
        ASSERT_NE(suggestion, nullptr);
        click(suggestion);
        EXPECT_TRUE(input->has_input_focus()) << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(in_root(popover).left(), left);
        QTest::keyClick(input->editor(), Qt::Key_Escape);
        settle();
    }
}

TEST_F(OverviewPeopleTest, TabFollowsEachColumnOfTheHeaderInReadingOrder) {
    open_with_reviewers(42, 1);
    auto* start = shown(QStringLiteral("open-pr-repo-details"));
    ASSERT_NE(start, nullptr);
    // Gives the walk a fixed starting point; this control itself is not recorded.
    start->setFocus(Qt::TabFocusReason);
    QStringList stops;
    for (int i = 0; i < 6; ++i) {
        // Sent to whichever widget has the focus now, so each step continues from the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QWidget* w = QApplication::focusWidget();
        stops << (w ? w->objectName() : QStringLiteral("(none)"));
    }
    // The left column (branches, labels), then the right one (reviewers, assignees), then the
    // description below both.
    EXPECT_EQ(stops, (QStringList{"copy-pr-branch-source", "copy-pr-branch-target",
                                  "pr-labels-edit-inline", "pr-reviewers-edit",
                                  "pr-assignees-edit", "pr-description-edit-42"}));
}

} // namespace nubex::workspace::github_pr_page
