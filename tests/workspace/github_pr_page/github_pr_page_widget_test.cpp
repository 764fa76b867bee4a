// The pull-request page's root view with real clicks: header states, tabs, the actions menu,
// the commit selector, hostile titles and screenshots in both themes.

#include <QScrollBar>
#include <QWidget>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/popup_menu.h"
#include "kit/spinner.h"
#include "kit/tab_bar.h"
#include "kit/tag.h"
#include "kit/theme.h"
#include "kit/tree_view.h"
#include "kit/widget_list.h"
#include "pr_widget_test_support.h"
#include "ui/dropdown_select.h"
#include "ui/status.h"
#include "workspace/github_pr_page/changes/changes_tab_widget.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_status_box.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// The tests below put the root view on screen, click its controls and compare what is visible with
// the page's model. A click or an action changes the page, the views follow on the executor's
// turns, and settle() carries this on until the requests are answered too. To look at a state in
// which a request is still running, some tests run the turns by hand and leave the request
// waiting. The last two tests go further with an executor that keeps the page's blocking jobs
// back, so that chosen replies arrive while others are pending. Controls are found by object name,
// which makes those names part of what is tested.
class PrWidgetTest : public PrWidgetFixture {
  protected:
    // Returns the visible one of the two tab panels, or null if neither is. The casts give both
    // pointers one type, without which the braced list could not be deduced.
    QWidget* shown_panel() const {
        for (auto* panel : {static_cast<QWidget*>(widget_->overview_tab()),
                            static_cast<QWidget*>(widget_->changes_tab())})
            if (panel->isVisible()) return panel;
        return nullptr;
    }
    // Index 0 is the Overview and index 1 the Changes tab.
    kit::Button* tab(int index) const { return find<kit::TabBar>("pr-details-tabs")->tab(index); }
};

TEST_F(PrWidgetTest, BeforeTheDetailsArriveTheHeaderAndOverviewShowPlaceholders) {
    // No pull request has been opened here, so this is the view as it is first built.
    EXPECT_TRUE(find("pr-title-placeholder")->isVisible());
    EXPECT_FALSE(find("pr-title")->isVisible());
    EXPECT_EQ(widget_->overview_tab()->face(), "loading");
    EXPECT_EQ(tab(1)->trailing_tag(), QString());
    EXPECT_TRUE(find("pr-back")->isEnabled());
    // The menu offers nothing that needs the details.
    EXPECT_TRUE(widget_->open_actions_menu()->items().empty());
}

TEST_F(PrWidgetTest, ALoadedPullRequestShowsItsTitleNumberStateAndCount) {
    open(*page_, 42);
    settle();
    EXPECT_TRUE(find("pr-title")->isVisible());
    EXPECT_EQ(find<kit::ElidedLabel>("pr-title")->text().toStdString(), page_->details()->title);
    EXPECT_EQ(find<kit::Label>("pr-number")->text(), "#42");
    EXPECT_EQ(find<ui::StatusTag>("pr-state-badge")->text(), "Open");
    // The count on the tab appears once the files are known; before that the tag is an empty
    // string, as the test above checks.
    EXPECT_EQ(tab(1)->trailing_tag(), QString::number(small_.files));
    EXPECT_EQ(widget_->overview_tab()->face(), "overview");
    EXPECT_TRUE(find("pr-overview-description")->isVisible());
}

TEST_F(PrWidgetTest, AFailedLoadShowsItsErrorInTheOverviewAndKeepsTheHeaderPlaceholders) {
    answer(42, "", 500, "");
    open(*page_, 42);
    settle();
    EXPECT_EQ(widget_->overview_tab()->face(), "error");
    EXPECT_EQ(find<kit::Label>("github-pr-overview-error-text")->text(),
              "Couldn't load the pull request. The server ran into a problem.\nHTTP 500 Internal "
              "Server Error");
    EXPECT_TRUE(find("pr-title-placeholder")->isVisible());
    // The Changes tab hides the overview's error.
    click(tab(1));
    EXPECT_EQ(shown_panel(), widget_->changes_tab());
}

TEST_F(PrWidgetTest, OpeningAPullRequestPutsItsWindowInFrontEvenFromMinimised) {
    QWidget* window = widget_->window();
    // A second window takes the front first. Without it, the check that the page's window becomes
    // active could pass with the opening having done nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    open(*page_, 42);
    // Checked before the loads settle, because the window has to come up when the opening starts
    // and not when its replies arrive.
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    settle();
}

TEST_F(PrWidgetTest, TheEmptyTimelineSpinsWhileLoadingAndOnlyFailuresAreInTheDangerColour) {
    // With both sources of the timeline failing, there are errors to show and no entries, so the
    // empty text and the error text appear together.
    answer(42, "/commits", 500, R"({"error":"commits down"})");
    answer(42, "/conversation", 500, R"({"error":"conversation down"})");
    open(*page_, 42);
    settle();
    // The header row on screen; rows of the first, empty, loading state may linger hidden.
    auto* header = find("github-pr-overview-header");
    ASSERT_TRUE(header && header->isVisible());
    // The three labels are looked up inside the visible header and not in the whole window, where
    // a hidden row with the same names might be found first.
    auto* loading = header->findChild<QWidget*>("github-pr-overview-timeline-loading");
    auto* empty = header->findChild<kit::Label*>("github-pr-overview-timeline-empty");
    auto* errors = header->findChild<kit::Label*>("github-pr-overview-timeline-errors");
    ASSERT_TRUE(loading && empty && errors);
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(errors->isVisible());
    EXPECT_TRUE(errors->text().startsWith(QStringLiteral("Commits: ")))
        << errors->text().toStdString();
    EXPECT_EQ(errors->palette().color(QPalette::WindowText),
              kit::theme().danger_text().to_qcolor());
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->palette().color(QPalette::WindowText),
              kit::theme().colors().muted_foreground.to_qcolor());
    // Loading again, with nothing to show yet: the spinner and its text, in the muted colour.
    page_->refresh();
    // Runs the executor's turns until none has work left. Unlike settle(), this leaves the
    // requests unanswered, so the loading state stays long enough to be examined.
    while (executor_.run_one_turn() > 0) {
    } // the views take the loads; the requests wait
    ASSERT_TRUE(page_->commits_loading());
    EXPECT_TRUE(loading->isVisible());
    EXPECT_NE(loading->findChild<kit::Spinner*>(), nullptr);
    EXPECT_FALSE(empty->isVisible());
    // The errors of the earlier attempt are hidden as soon as a new one runs, although its outcome
    // is not known yet.
    EXPECT_FALSE(errors->isVisible());
    for (auto* text : loading->findChildren<kit::Label*>())
        EXPECT_EQ(text->palette().color(QPalette::WindowText),
                  kit::theme().colors().muted_foreground.to_qcolor());
    settle();
}

TEST_F(PrWidgetTest, TabsSwitchByClickAndByTheTabActions) {
    open(*page_, 42);
    settle();
    click(tab(1));
    EXPECT_EQ(page_->active_tab(), GithubPrTab::Changes);
    EXPECT_EQ(shown_panel(), widget_->changes_tab());
    EXPECT_EQ(location(), "/github/acme/web/pull/42/changes");
    // The keyboard goes to the file tree, and stays there after the next frame.
    EXPECT_EQ(QApplication::focusWidget(), widget_->changes_tab()->file_tree());
    // With two tabs both actions wrap round: next goes from index 1 to 0, and previous goes from 0
    // back to 1.
    fw::dispatch_action(widget_, NextPageTab{});
    settle();
    EXPECT_EQ(shown_panel(), widget_->overview_tab());
    fw::dispatch_action(widget_, PreviousPageTab{});
    settle();
    EXPECT_EQ(shown_panel(), widget_->changes_tab());
    EXPECT_EQ(find<kit::TabBar>("pr-details-tabs")->selected_index(), 1);
}

TEST_F(PrWidgetTest, TheActionsMenuOpensThePullRequestOnGithubThroughThePlatform) {
    open(*page_, 42);
    settle();
    click(find("pr-actions-menu"));
    auto* menu = find<kit::PopupMenu>("pr-actions-menu-popover");
    ASSERT_NE(menu, nullptr);
    std::vector<QString> labels;
    for (auto* item : menu->items())
        labels.push_back(item->label());
    // The order counts as well, since the tests pick entries by index: 0 opens GitHub, 1 updates
    // the branch and 2 changes the draft state.
    EXPECT_EQ(labels,
              (std::vector<QString>{"View on GitHub", "Update branch", "Convert to draft"}));
    click(menu->items()[0]);
    EXPECT_EQ(platform_.opened_urls(),
              std::vector<std::string>{"https://github.com/acme/web/pull/42"});
}

TEST_F(PrWidgetTest, UpdateBranchFromTheActionsMenuShowsItRunsOnTheMenuButton) {
    open(*page_, 42);
    settle();
    backend_.on("PUT", "/github/pr/42/update-branch", test::FakeReply(204, ""));
    auto* actions = find<kit::Button>("pr-actions-menu");
    ASSERT_NE(actions, nullptr);
    click(actions);
    auto* menu = find<kit::PopupMenu>("pr-actions-menu-popover");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items()[1]->label(), QStringLiteral("Update branch"));
    // The click goes straight to the entry and the turns are run by hand below, so the request is
    // still waiting when the button is checked.
    QTest::mouseClick(menu->items()[1], Qt::LeftButton);
    while (executor_.run_one_turn() > 0) {
    } // the view follows; the request still waits
    // Qt's own queued events are delivered separately from the executor's turns, so both have to
    // run before the button is looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page_->updating_branch());
    EXPECT_TRUE(actions->is_loading());
    settle();
    EXPECT_FALSE(actions->is_loading());
}

// The menu open while a request of the page ends shows the page as it is now.
TEST_F(PrWidgetTest, AnOpenActionsMenuFollowsTheRequestsThatEnd) {
    open(*page_, 42);
    settle();
    backend_.on("PUT", "/github/pr/42/update-branch", test::FakeReply(204, ""));
    // Started on the page itself and not from the menu, so the menu is opened while the request is
    // already running.
    page_->update_branch();
    while (executor_.run_one_turn() > 0) {
    } // the request still waits
    ASSERT_TRUE(page_->updating_branch());
    // Opened as its button does (which shows the request running and takes no click then).
    auto* menu = widget_->open_actions_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items()[1]->label(), QStringLiteral("Update branch"));
    EXPECT_FALSE(menu->items()[1]->isEnabled());
    // Only the entry whose request runs is disabled; changing the draft state stays possible
    // meanwhile.
    EXPECT_TRUE(menu->items()[2]->isEnabled());
    settle();
    ASSERT_FALSE(page_->updating_branch());
    ASSERT_TRUE(menu->is_open());
    // The entries are asked for again from the same open menu, which must have been updated in
    // place and not merely when it is next opened.
    EXPECT_TRUE(menu->items()[1]->isEnabled());
    click(menu->items()[1]);
    // Two requests: the one started directly above and the one from this click.
    EXPECT_EQ(count_requests("PUT /github/pr/42/update-branch"), 2u);
}

TEST_F(PrWidgetTest, AMergedPullRequestHasNoMergeOrReviewTriggers) {
    test::PrFixtureOptions merged = small_;
    merged.merged = true;
    // The merged fixture replaces the usual answers for 42 and has to be served before the page
    // opens.
    serve(merged, 42);
    open(*page_, 42);
    settle();
    EXPECT_EQ(find<ui::StatusTag>("pr-state-badge")->text(), "Merged");
    EXPECT_FALSE(find("pr-header-actions")->isVisible());
}

TEST_F(PrWidgetTest, ChoosingACommitShowsItsFilesAndAllChangesComesBack) {
    open(*page_, 42);
    settle();
    click(tab(1));
    auto* select = widget_->changes_tab()->commit_select();
    EXPECT_EQ(select->value_text(), "All changes");
    click(select->trigger());
    auto* list = select->list_delegate();
    ASSERT_NE(list, nullptr);
    // One row more than there are commits, because row 0 is "All changes".
    ASSERT_EQ(list->items_count(), static_cast<int>(small_.commits) + 1);
    // Commits are shifted by one for that reason: row 2 stands for commits()[1], the second
    // commit.
    list->confirm(2, false);
    settle();
    EXPECT_EQ(page_->selected_commit_sha(), page_->commits()[1].sha);
    EXPECT_TRUE(select->value_text().startsWith(
        QString::fromStdString(page_->commits()[1].sha.substr(0, 7))));
    EXPECT_TRUE(widget_->changes_tab()->file_tree()->isVisible());
    click(select->trigger());
    // Row 0 takes the selection away instead of selecting a commit.
    select->list_delegate()->confirm(0, false);
    settle();
    EXPECT_FALSE(page_->selected_commit_sha().has_value());
}

// Whatever the user opened, typed or scrolled on one pull request stays with it: the next
// one opens as it would the first time.
TEST_F(PrWidgetTest, EveryPieceOfThePagesStateBelongsToThePullRequestItWasOpenedOn) {
    test::PrFixtureOptions many = small_;
    // Enough files to make the tree longer than its view; a tree that fits has no scroll position
    // to carry over.
    many.files = 400;
    serve(many, 42);
    // The same options with another seed serve number 7, so both trees are long and a scroll
    // position left over from 42 would be visible there.
    many.seed = 9;
    serve(many, 7);
    PrOverview& o = page_->overview();
    // The scroll bar is asked for anew at each use and not kept across the two openings.
    const auto tree_bar = [&] {
        return widget_->changes_tab()->file_tree()->verticalScrollBar();
    };
    // Every piece is tested twice with the same question: carried() must be true on 42, which
    // proves the change took effect, and false on 7.
    struct Piece {
        const char* name;
        std::function<void()> change;   // on pull request #42
        std::function<bool()> carried;  // on #7: the change is still there
    };
    const Piece pieces[] = {
        {"the checks list opened by Details",
         [&] {
             // The list is scrolled to its first row before the toggle is looked up, so that the
             // header holding it is on screen and can be clicked.
             widget_->overview_tab()->overview()->list()->scroll_to_row(
                 0, kit::WidgetList::ScrollHint::Top);
             settle();
             click(find("github-pr-overview-checks-toggle"));
         },
         [&] {
             widget_->overview_tab()->overview()->list()->scroll_to_row(
                 0, kit::WidgetList::ScrollHint::Top);
             settle();
             auto* toggle = find<kit::Button>("github-pr-overview-checks-toggle");
             // Any sign of an open list counts, in the model or on screen. A missing toggle counts
             // too, so number 7 cannot pass just because nothing was found.
             return o.checks_expanded() || !toggle || toggle->label() != "Details" ||
                    find("github-pr-overview-check-row-check-run-9000")->isVisible();
         }},
        {"a search among the reviewers", [&] { o.people().set_reviewer_query("rev"); },
         [&] { return !o.people().reviewer_query().empty(); }},
        {"a search among the assignees", [&] { o.people().set_assignee_query("bo"); },
         [&] { return !o.people().assignee_query().empty(); }},
        {"a search among the labels", [&] { o.people().set_label_query("bug"); },
         [&] { return !o.people().label_query().empty(); }},
        {"the merge commit's title and message",
         [&] {
             o.merge().set_commit_title("Merge the old one");
             o.merge().set_commit_message("old text");
         },
         [&] { return !o.merge().commit_title().empty() || !o.merge().commit_message().empty(); }},
        {"the file tree scrolled down",
         [&] {
             click(find<kit::TabBar>("pr-details-tabs")->tab(1));
             // A failed assertion here leaves only this lambda. The test still stops, because the
             // bar then stands at 0 and carried() is false on 42.
             ASSERT_GT(tree_bar()->maximum(), 0);
             tree_bar()->setValue(tree_bar()->maximum());
         },
         [&] { return tree_bar()->value() != 0; }},
    };
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.name);
        // Opening 42 without a target starts each piece on the Overview, whichever tab the piece
        // before it ended on.
        open(*page_, 42);
        settle();
        piece.change();
        settle();
        ASSERT_TRUE(piece.carried()) << "the change did not take on #42";
        PrOpenTarget on_the_same_tab;
        // Number 7 is opened on the tab where the change was made; otherwise the scrolled tree
        // would be compared while its tab is hidden.
        on_the_same_tab.open_files = page_->active_tab() == GithubPrTab::Changes;
        open(*page_, 7, on_the_same_tab);
        settle();
        EXPECT_FALSE(piece.carried());
    }
}

TEST_F(PrWidgetTest, AHostileTitleIsElidedAndNeverWidensTheWindow) {
    test::PrFixtureOptions hostile = small_;
    hostile.hostile_text = true;
    hostile.title_length = 10000;
    // Thousands of commits are loaded along with the long title, so the width is checked under
    // both loads at once.
    hostile.commits = 5000;
    serve(hostile, 42);
    open(*page_, 42);
    settle();
    auto* title = find<kit::ElidedLabel>("pr-title");
    // The label keeps the full title as its text and shortens only what it draws, which
    // shown_text() returns with the ellipsis character U+2026.
    EXPECT_EQ(title->text(), fw::to_qstring(page_->details()->title));
    EXPECT_TRUE(title->shown_text().contains(QChar(0x2026)))
        << title->shown_text().right(40).toStdString() << " w=" << title->width();
    EXPECT_LE(root_->width(), 1200);
    // The minimum width matters as well as the present one: a layout asking for more than the
    // window has would widen it later.
    EXPECT_LT(widget_->minimumSizeHint().width(), 1200);
    EXPECT_LE(title->geometry().right(), widget_->width());
    EXPECT_EQ(page_->commits().size(), 5000u);
}

TEST_F(PrWidgetTest, TheBackButtonGoesBackEvenWhileLoading) {
    // Gives the history a page to go back to. The click then comes without a settle() before it,
    // while the loads of 42 are still running.
    navigation::navigate(stores_, "/github");
    open(*page_, 42);
    click(find("pr-back"));
    EXPECT_EQ(location(), "/github");
}

TEST_F(PrWidgetTest, ScreenshotsInBothThemes) {
    open(*page_, 42);
    settle();
    for (const bool dark : {false, true}) {
        // Setting the mode changes the theme's values; apply() then hands them to the application,
        // and settle() lets the views redraw before the pictures are taken.
        kit::theme().set_mode(dark ? kit::ThemeMode::Dark : kit::ThemeMode::Light);
        kit::theme().apply(*qApp);
        settle();
        for (const auto& [w, h] : {std::pair{1200, 800}, std::pair{1000, 700}}) {
            root_->resize(w, h);
            settle();
            // Two themes, two sizes and two tabs make eight pictures, with names such as
            // "pr-overview-dark-1200x800.png".
            const QString suffix =
                QStringLiteral("%1-%2x%3.png").arg(dark ? "dark" : "light").arg(w).arg(h);
            page_->set_active_tab(GithubPrTab::Overview);
            settle();
            EXPECT_TRUE(root_->grab().save(artifact("pr-overview-" + suffix)));
            page_->set_active_tab(GithubPrTab::Changes);
            settle();
            EXPECT_TRUE(root_->grab().save(artifact("pr-changes-" + suffix)));
        }
    }
    // The theme outlives this test's widgets, so light is put back for the tests that run after
    // it.
    kit::theme().set_mode(kit::ThemeMode::Light);
    kit::theme().apply(*qApp);
}

} // namespace
} // namespace nubex::workspace::github_pr_page

namespace nubex::workspace::github_pr_page {
namespace {

// Holds the pool jobs the page starts; the test lets through the ones it chooses, so some
// replies are in while others are still pending.
class HoldingExecutor final : public fw::Executor {
  public:
    // Only a reference is kept, so the inner executor must outlive this one.
    explicit HoldingExecutor(fw::Executor& inner) : inner_(inner) {}
    void post(QObject* context, Job job) override { inner_.post(context, std::move(job)); }
    void post_next_frame(QObject* context, Job job) override {
        inner_.post_next_frame(context, std::move(job));
    }
    void post_delayed(Clock::duration delay, QObject* context, Job job) override {
        inner_.post_delayed(delay, context, std::move(job));
    }
    // Blocking jobs are the one kind held back; posted, delayed and next-frame jobs pass straight
    // through, so the views keep working while replies are pending. Held jobs keep the order in
    // which they were started, and that order gives the index for release().
    void run_blocking(Job job) override {
        if (holding_)
            held_.push_back(std::move(job));
        else
            inner_.run_blocking(std::move(job));
    }
    Clock::time_point now() const override { return inner_.now(); }

    void hold() { holding_ = true; }
    // Counts the slots and not the jobs still waiting, because release() leaves its slot in place.
    std::size_t held() const { return held_.size(); }
    // The job is swapped for an empty one and the slot stays, so the other indexes do not move and
    // a second release of the same index does nothing. The index must be below held().
    void release(std::size_t index) {
        if (held_[index]) inner_.run_blocking(std::exchange(held_[index], nullptr));
    }
    // Holding ends before the loop, so jobs started from now on run directly. Slots released
    // earlier are empty and are skipped, and clearing the list lets a later hold() count from 0
    // again.
    void release_all() {
        holding_ = false;
        for (std::size_t i = 0; i < held_.size(); ++i)
            release(i);
        held_.clear();
    }

  private:
    fw::Executor& inner_;
    std::vector<Job> held_;
    bool holding_ = false;
};

class PrPendingRepliesTest : public PrWidgetFixture {
  protected:
    // The order of these two members matters: holding_ is built before it is put in force and
    // destroyed after scoped_holding_ has gone, so the executor in use is alive throughout.
    HoldingExecutor holding_{executor_};
    fw::ScopedExecutor scoped_holding_{holding_};
};

// Looks at visible labels only and accepts the text as part of a longer one, since hidden rows may
// still carry old texts.
bool shows_label(const kit::Root& root, const QString& text) {
    for (auto* label : root.findChildren<kit::Label*>())
        if (label->isVisible() && label->text().contains(text)) return true;
    return false;
}

// While a reply is pending nothing it would decide shows as known: no count of files, no
// "No reviewers", no review state; the timeline shows it is still loading.
TEST_F(PrPendingRepliesTest, WhatPendingRepliesDecideShowsAsNotKnownYet) {
    // Must come before the opening, so that all of its requests stop here and none slips through.
    holding_.hold();
    open(*page_, 42);
    settle();
    // The loads in the order the page starts them: details, people and labels, conversation,
    // commits, checks, merge readiness, files. The details, options, commits and checks come.
    ASSERT_EQ(holding_.held(), 7u);
    // Released are 0, 1, 3 and 4: details, options, commits and checks. Still held are 2, 5 and 6:
    // conversation, merge readiness and files.
    for (const std::size_t done : {0u, 1u, 3u, 4u})
        holding_.release(done);
    settle();
    // These assertions confirm the mixture before anything on screen is judged; without them a
    // change in the order of the loads would make the checks below meaningless.
    ASSERT_TRUE(page_->details());
    ASSERT_FALSE(page_->commits().empty());
    ASSERT_TRUE(page_->conversation_loading());
    ASSERT_TRUE(page_->merge_readiness_loading());
    ASSERT_TRUE(page_->files_loading());
    ASSERT_EQ(widget_->overview_tab()->face(), QStringLiteral("overview"));

    auto* header = find("github-pr-overview-header");
    ASSERT_NE(header, nullptr);
    struct Place {
        const char* name;
        std::function<bool()> known_while_pending; // the fault: shown as known
    };
    const Place places[] = {
        {"the timeline has no loading mark",
         [&] {
             auto* loading = header->findChild<QWidget*>("github-pr-overview-timeline-loading");
             // The question is turned round here: a missing or hidden loading mark would tell the
             // user that the timeline is complete.
             return !loading || !loading->isVisible();
         }},
        {"a review state",
         [&] {
             return shows_label(*root_, QStringLiteral("Review required")) ||
                    shows_label(*root_, QStringLiteral("Awaiting review"));
         }},
        {"a reviewers list",
         [&] {
             auto* chips = header->findChild<QWidget*>("pr-reviewers-chips");
             // Chips without a skeleton among them count as a finished list, even if the words "No
             // reviewers" are not shown.
             return shows_label(*root_, QStringLiteral("No reviewers")) ||
                    (chips && chips->findChildren<kit::Skeleton*>().isEmpty());
         }},
        {"whether it merges cleanly",
         [&] {
             auto* row = find("github-pr-overview-conflicts-status");
             return row && row->isVisible();
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_FALSE(place.known_while_pending());
    }
    page_->set_active_tab(GithubPrTab::Changes);
    settle();
    auto* count = find<kit::Tag>("github-pr-files-count");
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->isVisible()) << "Files " << count->text().toStdString();

    // Once the replies are in, each place shows what they said.
    holding_.release_all();
    settle();
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), QString::number(page_->files_by_path().size()));
    page_->set_active_tab(GithubPrTab::Overview);
    settle();
    // Looked up again in case the header was rebuilt by the new replies. The lambdas hold this
    // variable by reference and therefore see the new one.
    header = find("github-pr-overview-header");
    ASSERT_NE(header, nullptr);
    // The first question now has the opposite answer: the loading mark has gone, so it was the
    // pending reply that kept it there.
    EXPECT_TRUE(places[0].known_while_pending());
}

// What earlier replies brought stays on show while they load again: a refresh keeps the
// checks panel and the conflict or merged row; after "Ready for review" only whether the pull
// request merges cleanly is not known until its readiness comes (its placeholder says so).
TEST_F(PrPendingRepliesTest, TheStatusBoxKeepsWhatEarlierRepliesBroughtWhileTheyLoadAgain) {
    // Number 9 is served as merged and 11 as a draft, while 42 keeps the fixture's usual open
    // state.
    test::PrFixtureOptions merged = small_;
    merged.merged = true;
    serve(merged, 9);
    test::PrFixtureOptions draft = small_;
    draft.draft = true;
    serve(draft, 11);
    const QString clean = QStringLiteral("No conflicts with base branch");
    // Each case opens its pull request, loads part of it again through again(), and names the
    // conflict row's text while the replies wait and after they have come.
    struct Case {
        const char* name;
        std::uint64_t number;
        std::function<void()> again;
        QString conflict_while; // empty: not known, its placeholder shows
        QString conflict_after;
    };
    // The draft case changes the page's state directly, without a request for the change itself.
    // What it knew about merging was for a draft, so the row has no text until the new readiness
    // arrives.
    const Case cases[] = {
        {"a refresh", 42, [&] { page_->refresh(); }, clean, clean},
        {"a merged pull request's refresh", 9, [&] { page_->refresh(); },
         QStringLiteral("Pull request successfully merged and closed"),
         QStringLiteral("Pull request successfully merged and closed")},
        {"ready for review", 11, [&] { page_->apply_draft_state(false); }, QString(), clean},
    };
    const auto shown = [&](const char* id) {
        auto* w = find(QString::fromLatin1(id));
        return w && w->isVisible();
    };
    // Gives an empty string for a row that is missing or hidden, which is how a case says that
    // nothing is known yet.
    const auto conflict = [&] {
        auto* row = find<StatusRow>("github-pr-overview-conflicts-status");
        return row && row->isVisible() ? row->title()->text().toStdString() : std::string();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(*page_, c.number);
        settle();
        ASSERT_TRUE(shown("github-pr-overview-checks"));
        // Holding starts after the first load has settled, so there are earlier results to keep
        // and only the second round waits.
        holding_.hold();
        c.again();
        settle();
        // Makes sure that again() did start a readiness load; otherwise the kept rows would prove
        // nothing.
        ASSERT_TRUE(page_->merge_readiness_loading());
        EXPECT_FALSE(shown("github-pr-overview-status-skeleton"));
        EXPECT_TRUE(shown("github-pr-overview-status"));
        EXPECT_TRUE(shown("github-pr-overview-checks"));
        EXPECT_EQ(conflict(), c.conflict_while.toStdString());
        // The placeholder and the text exclude each other: the placeholder shows exactly when the
        // case expects no text.
        EXPECT_EQ(shown("github-pr-overview-conflicts-status-loading"), c.conflict_while.isEmpty());
        // This also switches the holding off, which the next case needs for its opening to load in
        // full.
        holding_.release_all();
        settle();
        EXPECT_EQ(conflict(), c.conflict_after.toStdString());
        EXPECT_FALSE(shown("github-pr-overview-conflicts-status-loading"));
    }
}

} // namespace
} // namespace nubex::workspace::github_pr_page
