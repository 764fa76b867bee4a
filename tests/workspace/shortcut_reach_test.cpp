// A program shortcut works wherever the keyboard is, unless that place itself takes the key (a
// text field takes Alt+Left to move by words; an open select's search takes every key). Every
// page, with the keyboard on each of the window's stops (the title bar's tabs and buttons, the
// page's selects after they closed, its lists, toolbars and file views, the issue sheet's
// controls, and each of them again after the palette closed), runs the palette, Back and the
// page's own keys; so does a notification's button.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "framework/dispatch.h"
#include "git/runner.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/focus_order.h"
#include "kit/popover.h"
#include "terminal/terminal_element.h"
#include "ui/dropdown_select.h"
#include "ui/github_url.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"
#include "workspace_window.h"

namespace nubex::workspace::testing {
namespace {

using github_pr_page::GithubPrTab;
using github_repo_page::RepoPageTab;

// Where the keyboard is, named for the failure message.
QString describe(const QWidget* w) {
    if (!w) return QStringLiteral("<none>");
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    return name + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
           QLatin1Char(')');
}

// A text field or an editor: it takes the word moves for itself.
bool is_text_field(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) return true;
    for (const auto& context : fw::key_context_stack(w))
        if (context.contains("Editor")) return true;
    return false;
}

class ShortcutReachTest : public WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
        serve_issue_5();
        sign_in_as_bob();
        // A repository with a changed file, which the Git page shows in its file view.
        repo_ = config::testing::ConfigFolder::root_ / "repo";
        std::filesystem::create_directories(repo_);
        ASSERT_EQ(git::run_git(repo_.string(), {"init", "-q", "-b", "main"}).value().exit_code, 0);
        std::ofstream(repo_ / "notes.txt") << "one\ntwo\n";
        git_page().on_repository_selected(repo_.string());
        settle();
    }

    git_page::GitPage& git_page() const {
        return static_cast<git_page::GitPage&>(view_->page(WorkspaceView::Git));
    }
    github_repo_page::GithubRepoPage& repo_page() const {
        return static_cast<github_repo_page::GithubRepoPage&>(view_->page(WorkspaceView::GithubRepo));
    }
    std::string location() const { return navigation::current_location(stores_); }
    bool dialog_shows(const char* id) const {
        kit::Dialog* top = root_->top_dialog();
        return top && top->findChild<QWidget*>(QString::fromLatin1(id));
    }
    std::size_t requests() const { return backend_.requests().size(); }

    // Where Tab goes: inside the sheet while it is open.
    QWidget* stops_scope() const {
        return root_->has_sheet() && root_->sheet_shown() ? root_->sheet() : root_;
    }
    // The shown stop of that name and kind.
    QWidget* same_place(const QString& name, const char* class_name) const {
        if (name.isEmpty()) return nullptr;
        for (QWidget* w : kit::tab_stops(stops_scope()))
            if (w->objectName() == name && qstrcmp(w->metaObject()->className(), class_name) == 0)
                return w;
        return nullptr;
    }

    // Pull request 42's conversation with two review comments on its first file.
    void serve_review_comments_of_42() {
        std::string comments;
        for (const char* id : {"701", "702"}) {
            if (!comments.empty()) comments += ',';
            comments +=
                std::string(R"({"id":)") + id + R"(,"node_id":"RC_)" + id +
                R"(","diff_hunk":"@@ -1 +1 @@","path":"src/theme.css","commit_id":"c0ffee",)"
                R"("original_commit_id":"c0ffee","in_reply_to_id":null,)"
                R"("user":{"login":"bob","avatar_url":null},"body":"Comment )" +
                id +
                R"(","created_at":"2026-03-01T10:00:00Z","updated_at":"2026-03-01T10:00:00Z",)"
                R"("start_line":null,"line":1,"side":"RIGHT"})";
        }
        backend_.on(
            "GET", "/github/pr/42/conversation",
            {200, R"({"conversation":{"pull_request":{"node_id":"PR_kwDOAbc42","reactions":[]},)"
                  R"("issue_comments":[],"reviews":[],"review_comments":[)" +
                      comments + "]}}"});
    }

    std::filesystem::path repo_;
};

// A key and how to tell that it ran; `undo` puts the page back as it was.
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<bool()> ran;
    std::function<void()> undo;
    bool text_takes_it = false; // a text field or an editor takes it for itself
};

struct PageCase {
    const char* name;
    std::function<void()> show; // brings the page up as the user left it
    std::vector<Key> keys;
    std::string before = "/about"; // the page Back returns to
};

TEST_F(ShortcutReachTest, EveryShortcutRunsFromEveryPlaceOfEveryPage) {
    const auto palette = [this] {
        return Key{"Ctrl+K", Qt::Key_K, Qt::ControlModifier,
                   [this] { return dialog_shows("command-palette"); },
                   // Closed as the user closes it: the next keys are pressed after a dialog closed.
                   [this] { press(Qt::Key_Escape); }};
    };
    const auto back = [this](const std::string& before, const char* name, Qt::Key key,
                             Qt::KeyboardModifiers m, bool text_takes_it) {
        return Key{name, key, m, [this, before] { return location() == before; }, {}, text_takes_it};
    };
    const auto file_search = [this] {
        return Key{"Ctrl+P", Qt::Key_P, Qt::ControlModifier,
                   [this] { return dialog_shows("search-file-palette"); },
                   [this] { press(Qt::Key_Escape); }};
    };
    // The secondary pages' Close Page.
    const auto close_page = [this](std::string page) {
        return Key{"Ctrl+W", Qt::Key_W, Qt::ControlModifier,
                   [this, page] { return location() != page; }, [this, page] { go_to(page); }};
    };
    std::size_t prompts = 0;
    std::size_t requests_before = 0;
    const auto refresh = [this, &requests_before] {
        return Key{"Ctrl+R", Qt::Key_R, Qt::ControlModifier,
                   [this, &requests_before] {
                       settle();
                       return requests() > requests_before;
                   },
                   {}};
    };
    // Two review comments on the Changes tab's first file: the previous and next comment keys
    // move between them, from anywhere on the page.
    serve_review_comments_of_42();
    std::optional<std::uint64_t> comment_before;
    const auto annotation = [this, &comment_before](const char* name, Qt::Key key) {
        return Key{name,
                   key,
                   Qt::ControlModifier | Qt::AltModifier,
                   [this, &comment_before] {
                       return pr_page().changes().focused_review_comment().has_value() &&
                              pr_page().changes().focused_review_comment() != comment_before;
                   },
                   {}};
    };
    const PageCase pages[] = {
        {"Git",
         [this] {
             go_to("/git");
             git_page().open_file("notes.txt");
             settle();
         },
         {palette(),
          {"Ctrl+O", Qt::Key_O, Qt::ControlModifier,
           [this, &prompts] { return platform_.folder_prompts() > prompts; },
           [this, &prompts] {
               prompts = platform_.folder_prompts();
               platform_.answer_folder_prompt(std::nullopt);
               settle();
           }},
          file_search()}},
        {"GitHub home", [this] { go_to("/github"); }, {palette(), refresh()}},
        {"repository Code tab",
         [this] {
             // The repository, then its Code tab as a click on the tab shows it.
             GithubRepoPageHandle::open_repository(
                 stores_, ui::GithubRepoTarget{"acme", "web", std::nullopt, std::nullopt, std::nullopt});
             settle();
             repo_page().select_tab(RepoPageTab::Code);
             settle();
         },
         {palette(),
          file_search(),
          {"Ctrl+Shift+]", Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier,
           [this] { return repo_page().active_tab() != RepoPageTab::Code; },
           [this] {
               repo_page().select_previous_tab();
               settle();
           }}}},
        {"repository issue sheet",
         [this] {
             if (root_->has_sheet()) return go_to("/github/acme/web/issues");
             GithubRepoPageHandle::open_repository(
                 stores_, ui::GithubRepoTarget{"acme", "web", ui::GithubRepoTab::Issues, 5, std::nullopt});
             settle();
         },
         {palette(), refresh()}},
        {"pull request Overview",
         [this] { show_pull_request(GithubPrTab::Overview); },
         {palette(),
          {"Ctrl+Shift+]", Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier,
           [this] { return pr_page().active_tab() == GithubPrTab::Changes; },
           [this] { show_pull_request(GithubPrTab::Overview); }}}},
        {"pull request Changes",
         [this] {
             show_pull_request(GithubPrTab::Changes);
             // The modified file with the comments, shown split or not.
             pr_page().changes().choose_path("src/theme.css");
             settle();
         },
         {palette(),
          file_search(),
          annotation("Ctrl+Alt+Up", Qt::Key_Up),
          annotation("Ctrl+Alt+Down", Qt::Key_Down),
          {"Ctrl+/",
           Qt::Key_Slash,
           Qt::ControlModifier,
           [this, split = pr_page().split_diff_view()]() mutable {
               const bool flipped = pr_page().split_diff_view() != split;
               split = pr_page().split_diff_view();
               return flipped;
           },
           {}},
          {"Ctrl+Shift+[", Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier,
           [this] { return pr_page().active_tab() == GithubPrTab::Overview; },
           [this] { show_pull_request(GithubPrTab::Changes); }}}},
        {"Settings", [this] { go_to("/settings"); }, {palette(), close_page("/settings")}},
        {"Git Config", [this] { go_to("/git-config"); }, {palette(), close_page("/git-config")}},
        {"About", [this] { go_to("/about"); }, {palette(), close_page("/about")}, "/settings"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const std::string& before = page.before;
        go_to(before);
        page.show();
        const std::string path = location();
        std::vector<Key> keys = page.keys;
        // Back ends every round: it leaves the page, which is shown again after it.
        keys.push_back(back(before, "Alt+Left", Qt::Key_Left, Qt::AltModifier, true));
        keys.push_back(back(before, "Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, false));

        // The places: every stop Tab reaches (inside the sheet while it is open).
        struct Place {
            QPointer<QWidget> widget;
            QString name;
            const char* class_name;
        };
        std::vector<Place> places;
        for (QWidget* w : kit::tab_stops(stops_scope())) {
            // The terminal takes the keys its shell is given.
            if (qobject_cast<terminal::TerminalElement*>(w)) continue;
            places.push_back({w, w->objectName(), w->metaObject()->className()});
        }
        ASSERT_GT(places.size(), 3u);
        for (const auto& p : places) {
            QPointer<QWidget> place = p.widget;
            const QString where = describe(place);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const Key& key = keys[k];
                SCOPED_TRACE((where + QStringLiteral(": ") + QString::fromLatin1(key.name)).toStdString());
                while (root_->top_dialog()) root_->close_top_dialog();
                // Back left the page: shown again, as the user left it.
                if (location() != path) {
                    go_to(before);
                    page.show();
                }
                // A sheet shown again is built anew: the same control of the new one.
                if (!place || !place->isVisible()) place = same_place(p.name, p.class_name);
                ASSERT_TRUE(place && place->isVisible()) << "the place is gone";
                if (key.text_takes_it && is_text_field(place)) continue;
                auto* select = qobject_cast<ui::DropdownSelect*>(place->parentWidget());
                if (select && select->trigger() == place) {
                    // A select opened and closed again, by Escape or by a second click.
                    click(place);
                    ASSERT_TRUE(select->popover() && select->popover()->is_open());
                    if (k % 2 == 0) press(Qt::Key_Escape);
                    else click(place);
                    ASSERT_FALSE(select->popover()->is_open());
                } else {
                    place->setFocus(Qt::TabFocusReason);
                    settle();
                }
                requests_before = requests();
                comment_before = pr_page().changes().focused_review_comment();
                prompts = platform_.folder_prompts();
                press(key.key, key.modifiers);
                EXPECT_TRUE(key.ran()) << "the keyboard was on "
                                       << describe(QApplication::focusWidget()).toStdString();
                if (key.undo) key.undo();
            }
        }
    }
}

TEST_F(ShortcutReachTest, ANotificationsButtonReachesThePageUnderIt) {
    go_to("/git");
    kit::Notification notice;
    notice.title = QStringLiteral("Pushed");
    notice.auto_hide.reset();
    root_->push_notification(std::move(notice));
    settle();
    find(QStringLiteral("notification-close"))->setFocus();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(platform_.folder_prompts(), 1u);
    platform_.answer_folder_prompt(std::nullopt);
    find(QStringLiteral("notification-close"))->setFocus();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(dialog_shows("command-palette"));
}

TEST_F(ShortcutReachTest, WhileTheGitPagesSelectsAreOpenTheirSearchTakesTheKeys) {
    go_to("/git");
    for (const char* id : {"git-header-repo-select", "git-header-branch-select"}) {
        SCOPED_TRACE(id);
        click(find(QString::fromLatin1(id)));
        press(Qt::Key_K, Qt::ControlModifier);
        press(Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(root_->dialog_count(), 0);
        EXPECT_EQ(platform_.folder_prompts(), 0u);
        press(Qt::Key_Escape);
    }
}

} // namespace
} // namespace nubex::workspace::testing
