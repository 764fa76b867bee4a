// The keyboard in the repository page's lists, in an offscreen window with real key and mouse
// events: however the focus comes back to a list (the issue sheet closed, Tab out of the
// search, a state tab chosen), the list shown has it, shows it with a ring and takes Down and
// Enter.

#include <cstdlib>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/root.h"
#include "kit/tab_bar.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/variable_list.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/github_repo_page_widget.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/navigation/auth_state.h"
#include "repo_lists_test_support.h"
#include "ui/ui_test_support.h"

namespace nubex::workspace::github_repo_page {
namespace {

using test::FakeReply;

// Shows the real page widget in a window over the fake backend. The tests send keys to whichever
// widget has the focus, so a list that failed to get it back fails the test.
class RepoListKeysTest : public test::RepoListsBackendTest {
public:
    using RepoListsBackendTest::settle;

    // The replies must be registered before set_repository starts the loads, and the sign-in is
    // stored before the page is built. The closing settle runs those loads, so a test starts with
    // the rows in place.
    void SetUp() override {
        RepoListsBackendTest::SetUp();
        ui::testing::install_keys();
        api::User user;
        user.id = "usr_ada";
        user.github_login = "ada";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        // Two rows are the least that lets Down move the highlight: from issue 7 in row 0 to issue
        // 8 in row 1.
        backend_.on("GET", "/github/repos/octo/app/issues?state=open",
                    FakeReply(200, test::issues_page({test::issue_json(7, "open"), test::issue_json(8, "open")}, 2, 1)));
        backend_.on("GET", "/github/repos/octo/app/issues?state=closed", FakeReply(200, test::issues_page({}, 0, 1)));
        backend_.on("GET", "/github/repos/octo/app/pr?state=merged",
                    FakeReply(200, test::prs_page({test::pr_json(11, "closed", true), test::pr_json(12, "closed", true)}, 2, 1)));
        page_ = std::make_unique<GithubRepoPage>(stores_, &platform_);
        root_ = test::show_in_root(new GithubRepoPageWidget(*page_), {1000, 700});
        page_->set_repository("octo", "app", RepoPageTarget{RepoPageTarget::Kind::Issues, std::nullopt, std::nullopt});
        settle();
    }

    // The state list on show in the tab named `tab_id`.
    ui::VariableList* shown_list(const QString& tab_id) const {
        // Gives null both for a tab that is not in the window and for one with no visible list;
        // the callers check for it before they use the list.
        auto* tab = root_->findChild<QWidget*>(tab_id);
        if (!tab) return nullptr;
        for (auto* list : tab->findChildren<ui::VariableList*>())
            if (list->isVisible()) return list;
        return nullptr;
    }
    // A failed assertion here returns from this helper alone, and the calling test goes on to its
    // own checks.
    static void press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    }
    // The ring runs along the edges of the rows' viewport, in the theme's ring colour.
    static bool ring_shown(ui::VariableList* list) {
        const QImage image = list->list_view()->viewport()->grab().toImage();
        const QColor ring = kit::theme().colors().ring.to_qcolor();
        // Each channel may be off by up to 23, which allows for blending at the edge: a ring red
        // of 100 accepts 77 to 123.
        const auto near = [&](QColor c) {
            return std::abs(c.red() - ring.red()) < 24 && std::abs(c.green() - ring.green()) < 24 &&
                   std::abs(c.blue() - ring.blue()) < 24;
        };
        // Samples the middle of the top edge and the middle of the left edge. Both must have the
        // colour, so a mark along just one side does not pass as a ring.
        return near(image.pixelColor(image.width() / 2, 0)) && near(image.pixelColor(0, image.height() / 2));
    }

    // Members are destroyed in reverse order, so the window goes before the page its widget was
    // built on. Keep the page declared first.
    std::unique_ptr<GithubRepoPage> page_;
    std::unique_ptr<kit::Root> root_;
};

TEST_F(RepoListKeysTest, EveryWayBackToTheIssueListLeavesItTheKeysAndShowsIt) {
    struct Route {
        const char* name;
        // A plain function pointer, so the routes capture nothing and get the fixture as an
        // argument. That is why they need settle and the members they use to be public: a
        // protected member could not be reached through a RepoListKeysTest reference.
        void (*go)(RepoListKeysTest&);
    };
    const Route routes[] = {
        {"Escape closes the sheet",
         [](RepoListKeysTest& t) {
             t.page_->lists().open_issue("octo", "app", 7);
             t.settle();
             // Ends only the route when it fails; the loop still runs its own checks on the focus
             // and the sheet.
             ASSERT_TRUE(t.root_->has_sheet());
             press(Qt::Key_Escape);
         }},
        {"the close button closes the sheet",
         [](RepoListKeysTest& t) {
             t.page_->lists().open_issue("octo", "app", 7);
             t.settle();
             auto* close = t.root_->findChild<QWidget*>(QStringLiteral("sheet-close"));
             ASSERT_NE(close, nullptr);
             QTest::mouseClick(close, Qt::LeftButton);
         }},
        {"Tab out of the search",
         [](RepoListKeysTest& t) {
             auto* search = t.root_->findChild<kit::TextInput*>(QStringLiteral("github-repo-issue-search"));
             ASSERT_NE(search, nullptr);
             QTest::mouseClick(search->editor(), Qt::LeftButton);
             ASSERT_TRUE(search->has_input_focus());
             press(Qt::Key_Tab);
         }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        ui::VariableList* list = shown_list(QStringLiteral("github-repo-issues"));
        ASSERT_NE(list, nullptr);
        // The round before left the highlight on row 1. Starting from row 0 makes the Down key
        // below land on row 1, issue 8, for each route.
        list->state()->select_index(0);
        route.go(*this);
        settle();
        ASSERT_FALSE(root_->has_sheet());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // A list hands its focus to a proxy, so the proxy is what the application reports as
        // focused.
        EXPECT_EQ(QApplication::focusWidget(), list->focusProxy());
        EXPECT_TRUE(ring_shown(list));
        press(Qt::Key_Down);
        settle();
        EXPECT_EQ(list->state()->selected_index(), 1);
        press(Qt::Key_Return);
        settle();
        ASSERT_TRUE(root_->has_sheet());
        ASSERT_NE(page_->issue_sheet(), nullptr);
        // Issue 8 rather than 7 shows that Return opened the row that Down had reached, and not
        // the sheet of issue 7 that two of the routes open.
        EXPECT_EQ(page_->issue_sheet()->issue_number(), 8u);
        // The next route has to start without a sheet.
        root_->close_sheet();
        settle();
        // Elsewhere the ring is gone.
        root_->findChild<kit::TextInput*>(QStringLiteral("github-repo-issue-search"))->focus_input();
        settle();
        EXPECT_FALSE(ring_shown(list));
    }
}

TEST_F(RepoListKeysTest, AChosenStateTabGivesItsListTheKeys) {
    page_->select_tab(RepoPageTab::PullRequests);
    settle();
    auto* merged = root_->findChild<QWidget*>(QStringLiteral("github-repo-pr-state-merged"));
    ASSERT_NE(merged, nullptr);
    QTest::mouseClick(merged, Qt::LeftButton);
    settle();
    ui::VariableList* list = shown_list(QStringLiteral("github-repo-pull-requests"));
    ASSERT_NE(list, nullptr);
    // Compares addresses: the list on screen must be the one that shows the page's Merged state,
    // not just some visible list.
    EXPECT_EQ(&page_->lists().pr_list(PrListTab::Merged), list->state());
    EXPECT_EQ(QApplication::focusWidget(), list->focusProxy());
    EXPECT_TRUE(ring_shown(list));
    // The first row is already highlighted before a key is pressed, so Down is expected to go to
    // row 1.
    ASSERT_EQ(list->state()->selected_index(), 0);
    press(Qt::Key_Down);
    settle();
    EXPECT_EQ(list->state()->selected_index(), 1);
}

// A search moves the highlight to the first row it leaves, in every state list of both tabs:
// typed, then Tab and Enter open the first match, not the row that stood where the highlight was.
// With nothing left the list says the search matches none of its rows; a list that has no rows
// says so as before.
TEST_F(RepoListKeysTest, ASearchHighlightsItsFirstMatchAndSaysWhenItMatchesNothing) {
    // Replaces the two rows from SetUp with four whose numbers tell the matches apart: "1" leaves
    // 17 and 18 of the issues, and "2" leaves 12, 21 and 22 of the merged pull requests.
    backend_.on("GET", "/github/repos/octo/app/issues?state=open",
                FakeReply(200, test::issues_page({test::issue_json(7, "open"), test::issue_json(8, "open"),
                                                  test::issue_json(17, "open"), test::issue_json(18, "open")},
                                                 4, 1)));
    backend_.on("GET", "/github/repos/octo/app/pr?state=merged",
                FakeReply(200, test::prs_page({test::pr_json(11, "closed", true), test::pr_json(12, "closed", true),
                                               test::pr_json(21, "closed", true), test::pr_json(22, "closed", true)},
                                              4, 1)));
    for (const char* state : {"open", "closed"})
        backend_.on("GET", std::string("/github/repos/octo/app/pr?state=") + state,
                    FakeReply(200, test::prs_page({}, 0, 1)));
    // The page loaded its rows in SetUp, so the replies registered above show up only after a new
    // load.
    page_->refresh_repository();
    settle();
    std::optional<std::uint64_t> opened_pull_request;
    // Pull requests are followed through the Confirm event instead of a sheet. Its index counts
    // the rows the search has left, so it has to be looked up in matched_items: with "2" typed,
    // index 0 is 12, not 11.
    QObject::connect(&page_->lists().pr_list(PrListTab::Merged), &ui::VariableListState::list_event, root_.get(),
            [&](const ui::VariableListEvent& event) {
                if (event.kind != ui::VariableListEvent::Kind::Confirm) return;
                opened_pull_request = page_->lists().pr_delegate(PrListTab::Merged).matched_items().at(
                    static_cast<std::size_t>(event.index))->number;
            });
    struct Tab {
        const char* name;
        std::function<void()> show;
        QString id;
        QString search;
        const char* query;          // matches the rows from the second on
        std::uint64_t first_match;
        std::function<std::optional<std::uint64_t>()> opened;
        QString no_match;
        QString empty;              // a list of the tab without rows
        std::function<void()> show_empty;
    };
    const Tab tabs[] = {
        {"issues", [] {}, QStringLiteral("github-repo-issues"), QStringLiteral("github-repo-issue-search"), "1",
         17,
         [this]() -> std::optional<std::uint64_t> {
             if (!page_->issue_sheet()) return std::nullopt;
             return page_->issue_sheet()->issue_number();
         },
         QStringLiteral("No issues match the search"), QStringLiteral("No issue found"),
         [this] { page_->lists().set_issue_state_tab(1); }},
        {"pull requests",
         [this] {
             page_->select_tab(RepoPageTab::PullRequests);
             settle();
             page_->lists().set_pr_list_tab(1);
         },
         QStringLiteral("github-repo-pull-requests"), QStringLiteral("github-repo-pr-search"), "2", 12,
         [&] { return opened_pull_request; }, QStringLiteral("No pull requests match the search"),
         QStringLiteral("No pull request found"), [this] { page_->lists().set_pr_list_tab(0); }},
    };
    // The text for a missing list differs from the texts the page shows, so a failure tells a
    // hidden list from a wrong message.
    const auto empty_text = [this](const QString& tab_id) -> QString {
        ui::VariableList* list = shown_list(tab_id);
        if (!list) return QStringLiteral("<no list>");
        for (auto* label : list->findChildren<QLabel*>(QStringLiteral("github-repo-list-empty-text")))
            if (label->isVisible()) return label->text();
        return {};
    };
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.name);
        tab.show();
        settle();
        ui::VariableList* list = shown_list(tab.id);
        ASSERT_NE(list, nullptr);
        auto* search = root_->findChild<kit::TextInput*>(tab.search);
        ASSERT_NE(search, nullptr);
        // The highlight on the second row, then a search that the second row still matches, but
        // not as its first match.
        list->state()->select_index(1);
        settle();
        QTest::mouseClick(search->editor(), Qt::LeftButton);
        QTest::keyClicks(search->editor(), QString::fromLatin1(tab.query));
        settle();
        // The highlight was on row 1. Had it kept its index, Return would open 18 or 21 instead of
        // 17 or 12.
        EXPECT_EQ(list->state()->selected_index(), 0);
        press(Qt::Key_Tab);
        press(Qt::Key_Return);
        settle();
        EXPECT_EQ(tab.opened(), tab.first_match);
        // Confirming an issue opens a sheet that would cover the list; for pull requests there may
        // be none to close.
        if (root_->has_sheet()) root_->close_sheet();
        settle();

        // Nothing left: the list says the search matches none of its rows.
        search->focus_input();
        // No title, number or login in the rows contains "zzz", so the search leaves none of them.
        QTest::keyClicks(search->editor(), QStringLiteral("zzz"));
        settle();
        EXPECT_EQ(list->state()->selected_index(), std::nullopt);
        EXPECT_EQ(empty_text(tab.id), tab.no_match);
        // A list without rows has none to match.
        tab.show_empty();
        settle();
        // The search text is still there, yet a list with no rows of its own shows its usual empty
        // text. Clearing the search below must not change that.
        EXPECT_EQ(empty_text(tab.id), tab.empty);
        search->set_text(QString());
        settle();
        EXPECT_EQ(empty_text(tab.id), tab.empty);
    }
}

} // namespace
} // namespace nubex::workspace::github_repo_page
