// The page keys pressed inside the repository page's issue sheet, from the sheet itself and from
// its comment box: the ones that lead somewhere else reach the page (Back closes the sheet and
// goes back, the page keys show another page with the sheet waiting on its own), the palette
// and the refresh work on the page under the sheet, and the tab keys stay with the sheet: the
// page's tab under it stays the Issues tab. Ctrl+Enter in the comment box posts the comment,
// however the box was reached.

#include <string>

#include <QApplication>
#include <QListView>
#include <QTest>

#include "kit/root.h"
#include "kit/text_input.h"
#include "ui/variable_list.h"
#include "ui/github_url.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"
#include "workspace_window.h"

namespace nubex::workspace::testing {
namespace {

using github_repo_page::RepoPageTab;

class IssueSheetKeysTest : public WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
        serve_issue_5();
        sign_in_as_bob();
        go_to("/github");
        // The repository opens on its Issues tab with the issue in the sheet, as a link to it
        // opens it.
        GithubRepoPageHandle::open_repository(
            stores_, ui::GithubRepoTarget{"acme", "web", ui::GithubRepoTab::Issues, 5, std::nullopt});
        settle();
    }

    github_repo_page::GithubRepoPage& repo_page() const {
        return static_cast<github_repo_page::GithubRepoPage&>(view_->page(WorkspaceView::GithubRepo));
    }
    std::string location() const { return navigation::current_location(stores_); }
    std::size_t requests_for(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : backend_.requests())
            n += r.method == "GET" && r.path == path ? 1 : 0;
        return n;
    }
};

TEST_F(IssueSheetKeysTest, ThePageKeysReachThePageFromInsideTheSheetButTheTabKeysStayWithIt) {
    // The route names the issue the sheet shows.
    const std::string repository = "/github/acme/web/issues/5";
    enum class Sheet { Shown, WaitingWithItsPage, Closed };
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string location; // where the window is afterwards
        Sheet sheet;
        // What else the key did: a dialog opened over the sheet (the palette), the page and its
        // issue loaded again (the refresh).
        bool opens_a_dialog = false;
        bool reloads = false;
    };
    const Key keys[] = {
        {"Next Tab", Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier, repository, Sheet::Shown},
        {"Previous Tab", Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier, repository, Sheet::Shown},
        {"Back", Qt::Key_BracketLeft, Qt::ControlModifier, "/github", Sheet::Closed},
        {"Back (Alt+Left)", Qt::Key_Left, Qt::AltModifier, "/github", Sheet::Closed},
        {"Go to Git", Qt::Key_1, Qt::ControlModifier, "/git", Sheet::WaitingWithItsPage},
        {"Go to GitHub", Qt::Key_2, Qt::ControlModifier, "/github", Sheet::WaitingWithItsPage},
        {"Go to Settings", Qt::Key_Comma, Qt::ControlModifier, "/settings", Sheet::WaitingWithItsPage},
        {"Refresh Current Page", Qt::Key_R, Qt::ControlModifier, repository, Sheet::Shown, false, true},
        {"Command Palette", Qt::Key_K, Qt::ControlModifier, repository, Sheet::Shown, true},
        // The Issues tab has no files to search.
        {"File Search", Qt::Key_P, Qt::ControlModifier, repository, Sheet::Shown},
    };
    for (const bool in_comment_box : {false, true}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k.name) + (in_comment_box ? " in the comment box" : " on the sheet"));
            TearDown();
            SetUp();
            ASSERT_EQ(location(), repository);
            ASSERT_TRUE(root_->has_sheet());
            if (in_comment_box) {
                auto* box = root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
                ASSERT_NE(box, nullptr);
                box->focus_input();
            }
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            ASSERT_TRUE(root_->sheet()->isAncestorOf(focus));
            backend_.clear_requests();

            press(k.key, k.modifiers);
            EXPECT_EQ(location(), k.location);
            EXPECT_EQ(repo_page().active_tab(), RepoPageTab::Issues);
            EXPECT_EQ(root_->has_sheet(), k.sheet != Sheet::Closed);
            if (root_->has_sheet()) {
                EXPECT_EQ(root_->sheet()->isVisible(), k.sheet == Sheet::Shown);
            }
            EXPECT_EQ(root_->dialog_count(), k.opens_a_dialog ? 1 : 0);
            EXPECT_EQ(requests_for("/github/repos/acme/web") > 0, k.reloads);
            EXPECT_EQ(requests_for("/github/repos/acme/web/issues/5") > 0, k.reloads);
        }
    }
}

// Ctrl+Enter in the comment box, reached as a person reaches it: the issue opened by a click on
// its row of the Issues list, then a click into the box (or Tab to it from the sheet's top),
// typing, and Ctrl with either Enter key; also after the sheet was closed and opened again and
// after a refresh of the page. Each time the comment goes out as Comment would send it.
TEST_F(IssueSheetKeysTest, CtrlEnterInTheCommentBoxPostsTheCommentAlongEveryWayIn) {
    // The Issues list of the fixtures holds issue 17.
    backend_.on("GET", "/github/repos/acme/web/issues/17",
                {200, R"({"issue":{"id":9001,"node_id":"I_17","number":17,"title":"Issue 17",)"
                      R"("body":"The body","state":"open","created_at":"2026-01-01T00:00:00Z",)"
                      R"("updated_at":"2026-01-02T00:00:00Z","labels":[],"comments":[],)"
                      R"("user":{"login":"mona"},"repository":{"owner":"acme","repo":"web"},)"
                      R"("reactions":[]}})"});
    backend_.on("POST", "/github/repos/acme/web/issues/17/comments",
                {200, R"({"comment":{"id":60,"node_id":"C_60","body":"sent","created_at":"2026-01-01T00:00:00Z",)"
                      R"("updated_at":"2026-01-01T00:00:00Z","user":{"login":"bob"},"reactions":[]}})"});
    enum class Way { Click, Tab };
    struct Case {
        const char* name;
        Way way;
        Qt::Key enter;
        bool reopen = false;  // the sheet closed and the issue opened again first
        bool refresh = false; // the page refreshed with the keyboard in the box, before typing
    };
    const Case cases[] = {
        {"a click into the box, Ctrl+Return", Way::Click, Qt::Key_Return},
        {"a click into the box, Ctrl with the keypad's Enter", Way::Click, Qt::Key_Enter},
        {"Tab into the box", Way::Tab, Qt::Key_Return},
        {"after the sheet was opened again", Way::Click, Qt::Key_Return, true},
        {"after a refresh", Way::Click, Qt::Key_Return, false, true},
    };
    const auto open_from_the_list = [this] {
        auto* issues = find(QStringLiteral("github-repo-issues"));
        ASSERT_NE(issues, nullptr);
        ui::VariableList* list = nullptr;
        for (auto* candidate : issues->findChildren<ui::VariableList*>())
            if (candidate->isVisible()) list = candidate;
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->state()->delegate().items_count(), 0);
        QTest::mouseClick(list->list_view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->row_rect(0).center());
        settle();
        ASSERT_TRUE(root_->has_sheet());
        ASSERT_EQ(location(), "/github/acme/web/issues/17");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const auto close_the_sheet = [this] {
            click(root_->sheet()->findChild<QWidget*>(QStringLiteral("sheet-close")));
            ASSERT_FALSE(root_->has_sheet());
        };
        // The list, not a link: the sheet of the link closes first.
        close_the_sheet();
        open_from_the_list();
        if (c.reopen) {
            close_the_sheet();
            open_from_the_list();
        }
        auto* box = root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
        ASSERT_NE(box, nullptr);
        if (c.way == Way::Click) {
            QTest::mouseClick(box->editor(), Qt::LeftButton);
            settle();
        } else {
            for (int i = 0; i < 40 && !box->has_input_focus(); ++i) press(Qt::Key_Tab);
        }
        ASSERT_TRUE(box->has_input_focus());
        if (c.refresh) {
            press(Qt::Key_R, Qt::ControlModifier);
            box = root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->has_input_focus());
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sent"));
        settle();
        backend_.clear_requests();
        press(c.enter, Qt::ControlModifier);
        std::vector<std::string> posts;
        for (const auto& r : backend_.requests())
            if (r.method == "POST") posts.push_back(r.path + " " + r.body);
        EXPECT_EQ(posts, std::vector<std::string>{R"(/github/repos/acme/web/issues/17/comments {"body":"sent"})"});
    }
}

} // namespace
} // namespace nubex::workspace::testing
