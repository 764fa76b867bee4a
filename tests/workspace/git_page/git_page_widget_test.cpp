// The Git page's view, offscreen, driven with real mouse and key events.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QUrl>

#include "common/typed_text.h"
#include "editor/core/projection.h"
#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "git/merge.h"
#include "git/runner.h"
#include "git_page_test_support.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/scroll_area.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "page_window_test_support.h"
#include "ui/dropdown_select.h"
#include "ui/status.h"
#include "workspace/git_page/file_view_widget.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_page_widget.h"
#include "workspace/git_page/git_sidebar_widget.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class WidgetTest : public PageWindowTest<PageTest> {
protected:
    GitFileListWidget* list() const { return widget_->sidebar()->file_list(); }
    // The program's key bindings over the shown page, as the workspace gives them: the
    // dispatcher, and the Git page's key context on the page's view.
    void use_key_bindings() {
        shortcuts::register_key_bindings(stores_, keymap_);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
        fw::set_key_context(widget_, shortcuts::key_context_for_route("/git", stores_));
    }
    void TearDown() override {
        root_.reset();
        dispatcher_.reset();
        PageWindowTest::TearDown();
    }
    // f.txt in the middle of a conflicted merge, shown in the file view at its conflict.
    GitPage& show_conflicted_file(TestRepo& repo) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        diverge_on_f(repo, true);
        GitPage& page = make_page(repo.root());
        show(page);
        page.open_file("f.txt", true);
        pump();
        return page;
    }
    // f.txt committed as `before` and changed to `after` in the working tree, open in the file
    // view.
    GitPage& show_changed_file(TestRepo& repo, const std::string& before,
                               const std::string& after) {
        repo.write("f.txt", before);
        repo.commit_all("base");
        repo.write("f.txt", after);
        GitPage& page = make_page(repo.root());
        show(page);
        page.open_file("f.txt");
        pump();
        return page;
    }
    // The interactive rebase editor on the last three of four commits, each adding its file.
    void show_todo_of_three_commits(TestRepo& repo) {
        for (const char* name : {"base", "one", "two", "three"}) {
            repo.write(std::string(name) + ".txt", std::string(name) + "\n");
            repo.commit_all(name);
        }
        GitPage& page = make_page(repo.root());
        show(page);
        EXPECT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(3)), std::nullopt);
        pump();
    }
    // Ctrl+K from the page with the program's key bindings, then Enter on the row the palette
    // opens on.
    // Ctrl+K, then `typed` into the palette's search (none: nothing), then Enter.
    void press_enter_in_palette(const char* typed = nullptr) {
        use_key_bindings();
        widget_->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        pump();
        ASSERT_NE(find<QWidget>("command-palette"), nullptr);
        if (typed) {
            QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(typed));
            pump();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        pump();
    }
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
    // Writes the window to the build folder's artifacts (looked at, not compared).
    void screenshot(const char* name) {
        const QString dir = QStringLiteral(NUBEX_GIT_PAGE_ARTIFACTS_DIR);
        QDir().mkpath(dir);
        ASSERT_TRUE(root_->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
    // Moves the mouse onto the file view's row of a document line and returns the hover button
    // `id` then shown over that line's hunk; none when the line is out of view or has no such
    // button.
    kit::Button* hunk_button(std::uint64_t doc_line, const char* id) {
        // The editor recomputes its diff after a short pause.
        executor_.advance(std::chrono::seconds(1));
        pump();
        auto* view = widget_->file_view()->editor_widget();
        const auto& projection = view->editor()->projection();
        if (!projection || doc_line >= projection->doc_line_rows.size()) return nullptr;
        const auto row = projection->doc_line_rows[doc_line];
        const auto top = row ? view->row_top(*row) : std::nullopt;
        if (!top) return nullptr;
        auto* element = view->text_element();
        const QPoint at = element->mapFrom(view, QPoint(0, *top)) + QPoint(element->width() / 3, 4);
        QTest::mouseMove(element, at);
        pump();
        auto* button = find<kit::Button>(id);
        return button && button->isVisible() ? button : nullptr;
    }
};

TEST_F(WidgetTest, WithoutARepositoryTheEmptyStateOpensOne) {
    TestRepo repo;
    repo.write("f.txt", "f\n");
    repo.commit_all("base");
    GitPage& page = make_page();
    show(page);
    auto* empty = find<QWidget>("git-repository-empty-state");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(find<QWidget>("git-page-split")->isVisible());
    EXPECT_FALSE(find<kit::Button>("git-fetch-button")->isEnabled());
    EXPECT_FALSE(find<kit::Button>("git-toggle-terminal-sidebar")->isEnabled());

    auto* open = find<kit::Button>("git-empty-state-open-repository");
    click(open, open->rect().center());
    ASSERT_TRUE(platform_.answer_folder_prompt(repo.root()));
    pump();
    EXPECT_TRUE(find<QWidget>("git-page-split")->isVisible());
    EXPECT_EQ(widget_->findChild<ui::DropdownSelect*>()->value_text().toStdString(),
              repo.root());
}

TEST_F(WidgetTest, WhatFloatsOverThePageKeepsItsPlaceAtTheEdgeWhenTheWindowGrowsOrShrinks) {
    TestRepo repo;
    GitPage& page = show_changed_file(repo, "a\nb\nc\n", "a\nB\nc\n");
    root_->resize(1000, 700);
    pump();
    page.show_notice(NoticeKind::Warning, "Stash kept", "The stash stays: it stopped on conflicts.");
    pump();
    auto* stage = hunk_button(1, "stage-hunk");
    ASSERT_NE(stage, nullptr);
    // Each one's distance to the right and bottom edges of what it floats over.
    struct Overlay {
        const char* what;
        std::function<QWidget*()> widget;
        std::function<QWidget*()> over;
        bool bottom; // kept at the bottom edge too
    };
    const Overlay overlays[] = {
        {"the notices", [this] { return static_cast<QWidget*>(&root_->notifications()); },
         [this] { return static_cast<QWidget*>(root_.get()); }, true},
        {"the hunk's hover buttons", [stage] { return stage->parentWidget(); },
         [this] { return static_cast<QWidget*>(widget_->file_view()->editor_widget()); }, false},
    };
    const auto gaps = [](const Overlay& o) {
        const QRect at = o.widget()->geometry();
        return std::pair(o.over()->width() - at.right(), o.bottom ? o.over()->height() - at.bottom() : 0);
    };
    std::vector<std::pair<int, int>> before;
    for (const auto& o : overlays) {
        ASSERT_TRUE(o.widget() && o.widget()->isVisible()) << o.what;
        before.push_back(gaps(o));
    }
    for (const QSize size : {QSize(1200, 800), QSize(1000, 700)}) {
        root_->resize(size);
        pump();
        for (std::size_t i = 0; i < std::size(overlays); ++i) {
            SCOPED_TRACE(std::string(overlays[i].what) + " at " + std::to_string(size.width()));
            ASSERT_TRUE(overlays[i].widget() && overlays[i].widget()->isVisible());
            EXPECT_EQ(gaps(overlays[i]), before[i]);
        }
    }
}

TEST_F(WidgetTest, TheRowButtonsStageAndAfterAskingDiscard) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("base");
    repo.write("a.txt", "edited\n");
    repo.write("b.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    show(page);

    const RowPosition first{0, 0};
    ASSERT_FALSE(list()->row_rect(first).isEmpty());
    QTest::mouseMove(list()->viewport(), list()->row_rect(first).center());
    click(list()->viewport(), list()->stage_button_rect(first).center());
    EXPECT_EQ(page.status_entries()[0].stage, git::StageState::Staged);
    ASSERT_EQ(page.file_list().sections().size(), 2u);

    // The unstaged b.txt is now the first row of the second section, where the user moves to a
    // moment later (a click right as the rows move is not taken for one on the row now there).
    const RowPosition b{1, 0};
    executor_.advance(GitFileListWidget::MOVED_ROWS_GRACE);
    QTest::mouseMove(list()->viewport(), list()->row_rect(b).center());
    click(list()->viewport(), list()->discard_button_rect(b).center());
    auto* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Restore file?"));
    auto* confirm = dialog->findChild<kit::Button*>(QStringLiteral("dialog-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->label(), QStringLiteral("Restore"));
    click(confirm, confirm->rect().center());
    EXPECT_EQ(repo.read("b.txt"), "b\n");
    EXPECT_EQ(page.status_entries().size(), 1u);
}

TEST_F(WidgetTest, ArrowKeysMoveThroughTheRowsAndOpenTheirFiles) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("a.txt", "edited\n");
    repo.write("n1.txt", "1\n");
    repo.write("n2.txt", "2\n");
    GitPage& page = make_page(repo.root());
    show(page);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    pump();
    EXPECT_EQ(page.selected_file(), "a.txt");
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    pump();
    EXPECT_EQ(page.selected_file(), "n2.txt");
    EXPECT_EQ(page.file_list().selected_index, (RowPosition{0, 2}));
    QTest::keyClick(list(), Qt::Key_Up);
    pump();
    EXPECT_EQ(page.selected_file(), "n1.txt");
}

TEST_F(WidgetTest, HomeEndAndThePageKeysReachTheRowsBeyondTheView) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("a.txt", "edited\n");
    repo.git({"add", "a.txt"});
    for (int i = 0; i < 60; ++i) repo.write("n" + std::to_string(100 + i) + ".txt", "new\n");
    GitPage& page = make_page(repo.root());
    show(page);
    list()->setFocus();
    const auto visible = [&] {
        const auto at = page.file_list().selected_index;
        return at && list()->viewport()->rect().contains(list()->row_rect(*at));
    };
    QTest::keyClick(list(), Qt::Key_End);
    pump();
    EXPECT_EQ(page.selected_file(), "n159.txt");
    EXPECT_TRUE(visible());
    QTest::keyClick(list(), Qt::Key_Home);
    pump();
    EXPECT_EQ(page.selected_file(), "a.txt");
    EXPECT_TRUE(visible());
    // A page down moves by the rows in view, across the section header, and shows the row.
    QTest::keyClick(list(), Qt::Key_PageDown);
    pump();
    const int rows_in_view = list()->viewport()->height() / list()->row_rect({0, 0}).height();
    ASSERT_EQ(page.file_list().selected_index->section, 1);
    EXPECT_GE(page.file_list().selected_index->row, rows_in_view - 4);
    EXPECT_TRUE(visible());
    QTest::keyClick(list(), Qt::Key_PageUp);
    pump();
    EXPECT_EQ(page.selected_file(), "a.txt");
}

// A name of 255 bytes in the Restore question wraps inside the dialog instead of being cut.
// A 255-byte name wraps; a file deep in folders has a path of thousands of bytes, which the
// question shows whole too, in a 1000 x 700 window, with its buttons in view and its end reached
// by the keys.
TEST_F(WidgetTest, TheRestoreQuestionShowsALongNameOrPathWhole) {
    std::string deep;
    for (char c = 'a'; c < 'a' + 12; ++c) deep += std::string(240, c) + "/";
    deep += "deep.txt";
    for (const std::string& name : {std::string(251, 'n') + ".txt", deep}) {
        SCOPED_TRACE(name.size());
        TestRepo repo;
        repo.write(name, "base\n");
        repo.commit_all("base");
        repo.write(name, "edited\n");
        GitPage& page = make_page(repo.root());
        show(page);
        root_->resize(1000, 700);
        pump();
        const RowPosition row{0, 0};
        QTest::mouseMove(list()->viewport(), list()->row_rect(row).center());
        click(list()->viewport(), list()->discard_button_rect(row).center());
        auto* dialog = root_->top_dialog();
        ASSERT_NE(dialog, nullptr);
        pump();
        const QString question = QString::fromStdString("Discard changes in " + name + "?");
        const kit::Label* shown = nullptr;
        for (auto* label : dialog->findChildren<kit::Label*>())
            if (QString(label->text()).remove(QChar(0x200B)) == question) shown = label;
        ASSERT_NE(shown, nullptr);
        // Every line fits the label's width, and the label has the height its lines take.
        EXPECT_LE(shown->minimumSizeHint().width(), shown->width());
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
        EXPECT_TRUE(root_->rect().contains(dialog->geometry()));
        auto* confirm = dialog->findChild<kit::Button*>(QStringLiteral("dialog-confirm"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(root_->rect().contains(QRect(confirm->mapTo(root_.get(), QPoint()), confirm->size())));
        // Its last line is in view, at once or after End.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        pump();
        auto* viewport = dialog->content_scroll()->viewport();
        EXPECT_LE(shown->mapTo(viewport, QPoint(0, shown->height())).y(), viewport->height());
        root_->close_top_dialog();
        pump();
    }
}

TEST_F(WidgetTest, TheSidebarFollowsTheRepositoryState) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, true);
    GitPage& page = make_page(repo.root());
    show(page);
    EXPECT_TRUE(find<QWidget>("commit-conflicts-warning")->isVisible());
    EXPECT_FALSE(find<QWidget>("commit-detached-head-info")->isVisible());
    auto* commit = find<kit::Button>("commit-button-main");
    EXPECT_FALSE(commit->isEnabled());

    auto* toggle = find<kit::Button>("sidebar-mode-toggle-button");
    EXPECT_EQ(toggle->label(), QStringLiteral("History"));
    click(toggle, toggle->rect().center());
    EXPECT_TRUE(page.history_mode());
    EXPECT_EQ(toggle->label(), QStringLiteral("Changes"));
    EXPECT_FALSE(find<QWidget>("git-commit-area")->isVisible());
}

// What the page shows for a rebase, a cherry-pick, a folder that went away and a start in a
// folder that is no work tree.
TEST_F(WidgetTest, TheStateOfTheRepositoryIsSaidAndOnlyWhereItIs) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo);
    repo.git_raw({"rebase", "main"});
    repo.write("f.txt", "resolved\n");
    repo.git({"add", "f.txt"});
    GitPage& page = make_page(repo.root());
    show(page);
    // The rebase detached HEAD itself: no warning, and the branch box names the branch.
    EXPECT_FALSE(find<QWidget>("commit-detached-head-info")->isVisible());
    EXPECT_TRUE(find<QWidget>("abort-rebase-button")->isVisible());
    auto* branch_select = qobject_cast<ui::DropdownSelect*>(find<QWidget>("git-header-branch-select")->parentWidget());
    ASSERT_NE(branch_select, nullptr);
    EXPECT_EQ(branch_select->value_text(), QStringLiteral("HEAD (rebasing topic)"));
    repo.git({"rebase", "--abort"});

    // A cherry-pick stopped on its conflict.
    diverge_on_f(repo, false);
    repo.git_raw({"cherry-pick", "other"});
    page.reload_status();
    pump();
    auto* picking = find<ui::StatusAlert>("commit-cherry-pick-info");
    ASSERT_NE(picking, nullptr);
    EXPECT_TRUE(picking->isVisible());
    EXPECT_TRUE(picking->message().startsWith(QStringLiteral("Picking ") + QString::fromStdString(repo.rev("other").substr(0, 7)) + QStringLiteral(" theirs")));
    auto* abort = find<kit::Button>("abort-cherry-pick-button");
    ASSERT_TRUE(abort->isVisible());
    click(abort);
    auto* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
    EXPECT_FALSE(repo.exists(".git/CHERRY_PICK_HEAD"));
    EXPECT_EQ(find<ui::StatusAlert>("commit-cherry-pick-info"), nullptr);
    EXPECT_FALSE(abort->isVisible());

    // The folder goes away: nothing of it stays and nothing can be started on it.
    const std::filesystem::path away = std::filesystem::path(repo.root()).parent_path() / "away";
    std::filesystem::rename(repo.root(), away);
    page.reload_status();
    pump();
    EXPECT_EQ(find<ui::StatusAlert>("git-load-error")->message(), QString::fromStdString(repo.root() + " does not exist"));
    EXPECT_FALSE(find<kit::Button>("git-fetch-button")->isEnabled());
    EXPECT_FALSE(find<kit::Button>("commit-button-main")->isEnabled());
    EXPECT_FALSE(find<kit::Button>("commit-button-menu")->isEnabled());
    EXPECT_FALSE(find<kit::Button>("stage-all-button")->isEnabled());
    EXPECT_FALSE(find<kit::Button>("git-toggle-terminal-sidebar")->isEnabled());
    std::filesystem::rename(away, repo.root());
}

// A search typed in the header's Repository or Branch box belongs to its repository: in the next
// one the boxes open on their whole lists. The Repository box finds a piece of the path it shows.
TEST_F(WidgetTest, TheHeaderBoxesOpenWithoutTheLastRepositorysSearchAndFindAPieceOfThePath) {
    TestRepo first;
    first.write("f.txt", "f\n");
    first.commit_all("base");
    first.git({"branch", "feature-only-here"});
    // The second repository is ".../work/me".
    git::testing::TempDir outer;
    const std::string second = outer.str() + "/work/me";
    std::filesystem::create_directories(second);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"init", "-q", "-b", "main"}, {"commit", "-q", "--allow-empty", "-m", "base"},
          {"branch", "elsewhere"}}) {
        const auto ran = git::run_git(second, args,
                                      {{"GIT_AUTHOR_NAME", "A"}, {"GIT_AUTHOR_EMAIL", "a@example.com"},
                                       {"GIT_COMMITTER_NAME", "A"}, {"GIT_COMMITTER_EMAIL", "a@example.com"}});
        ASSERT_TRUE(ran && ran->exit_code == 0);
    }
    EXPECT_TRUE(config::record_recent_repository(second));
    GitPage& page = make_page(first.root());
    show(page);
    const auto box = [this](const char* id) {
        return qobject_cast<ui::DropdownSelect*>(find<QWidget>(id)->parentWidget());
    };
    const auto search = [&](const char* id, const QString& typed) {
        ui::DropdownSelect* select = box(id);
        click(select->trigger());
        QTest::keyClicks(QApplication::focusWidget(), typed);
        pump();
        const int rows = select->list_delegate()->items_count();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pump();
        return rows;
    };
    EXPECT_EQ(search("git-header-branch-select", QStringLiteral("feature-only")), 1);
    // The path shown as one: the end of the folder and the name.
    EXPECT_EQ(search("git-header-repo-select", QStringLiteral("work/me")), 1);

    page.select_repository(second);
    pump();
    for (const char* id : {"git-header-branch-select", "git-header-repo-select"}) {
        SCOPED_TRACE(id);
        ui::DropdownSelect* select = box(id);
        click(select->trigger());
        EXPECT_EQ(select->list()->search_input()->text(), QString());
        EXPECT_EQ(select->list_delegate()->items_count(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pump();
    }
}

// The titles of the notifications the window shows.
std::vector<QString> notification_titles(kit::Root& root) {
    std::vector<QString> out;
    for (const QString& id : root.notifications().ids()) {
        if (auto* title = root.notifications().find(id)->findChild<QLabel*>(QStringLiteral("notification-title")))
            out.push_back(title->text());
    }
    return out;
}

// The notice of a cherry-pick that stopped on conflicts stays while the cherry-pick waits and
// leaves the window once it is committed or aborted; the commit's own notice says it finished.
TEST_F(WidgetTest, ACherryPicksNoticeLeavesTheWindowOnceItIsCommittedOrAborted) {
    const QString stopped = QStringLiteral("Cherry-pick stopped on conflicts");
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "aborted");
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        diverge_on_f(repo, false);
        GitPage& page = make_page(repo.root());
        show(page);
        (void)page.run_command(ui::palette::CherryPick{{QString::fromStdString(repo.rev("other"))}});
        pump();
        tick();
        pump();
        EXPECT_EQ(notification_titles(*root_), std::vector<QString>{stopped});
        if (commit) {
            repo.write("f.txt", "resolved\n");
            repo.git({"add", "f.txt"});
            page.reload_status();
            pump();
            page.commit();
        } else {
            page.abort_cherry_pick();
            pump();
            click(root_->top_dialog()->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
        }
        pump();
        EXPECT_FALSE(repo.exists(".git/CHERRY_PICK_HEAD"));
        // A commit that concludes the pick says so in its own notice, which takes the place
        // of the stopped one.
        EXPECT_EQ(notification_titles(*root_),
                  commit ? std::vector<QString>{QStringLiteral("Cherry-pick finished")} : std::vector<QString>{});
        root_.reset();
    }
}

// A repository git reads and this program cannot, or a folder that is no repository: the page
// names what it cannot read, and neither its empty list nor its history claims "No changes" or
// "No commits to display".
TEST_F(WidgetTest, ARepositoryThisProgramCannotReadSaysWhyAndClaimsNoChangesNorNoCommits) {
    git::testing::TempDir dir;
    const std::string sha256 = dir.str() + "/objects by sha256";
    std::filesystem::create_directories(sha256);
    const auto made = git::run_git(sha256, {"init", "-q", "--object-format=sha256"});
    ASSERT_TRUE(made && made->exit_code == 0);
    const std::string plain = dir.str() + "/just a folder";
    std::filesystem::create_directories(plain);
    TestRepo sparse;
    sparse.start_sparse_index();
    sparse.write("a/x", "changed\n");
    struct Case {
        std::string root, why;
        bool history_reads; // a sparse index stops the status, not the history
    };
    const Case cases[] = {
        {sha256, " is a SHA-256 repository, which this program cannot read", false},
        {plain, " is not a Git repository", false},
        {sparse.root(), " keeps a sparse index (index.sparse), which this program cannot read",
         true},
    };
    for (const auto& [root, why, history_reads] : cases) {
        SCOPED_TRACE(root);
        GitPage& page = make_page(root);
        show(page);
        auto* alert = find<ui::StatusAlert>("git-load-error");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), QString::fromStdString(root + why));
        EXPECT_TRUE(page.repository_unavailable().has_value());
        EXPECT_EQ(list()->placeholder_text(), QString());
        page.set_sidebar_mode(true);
        pump();
        EXPECT_FALSE(find<QWidget>("git-history-empty-container")->isVisible());
        auto* failed = find<QWidget>("git-history-load-failed");
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->isVisible(), !history_reads);
        if (!history_reads) {
            EXPECT_EQ(find<kit::Label>("git-history-load-failed-text")->text(),
                      QString::fromStdString(root + why));
        }
        // The window goes before the page it shows.
        root_.reset();
    }
}

// A history that does not load says why in place of its commits.
TEST_F(WidgetTest, AHistoryThatDoesNotLoadSaysWhyInPlaceOfTheCommits) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    // HEAD's commit object is gone: nothing of the history can be read.
    const std::string head = repo.head();
    std::filesystem::remove(repo.abs(".git/objects/" + head.substr(0, 2) + "/" + head.substr(2)));
    GitPage& page = make_page(repo.root());
    show(page);
    page.set_sidebar_mode(true);
    pump();
    EXPECT_TRUE(find<QWidget>("git-history-load-failed")->isVisible());
    EXPECT_TRUE(find<kit::Label>("git-history-load-failed-text")
                    ->text()
                    .startsWith(QStringLiteral("read HEAD commit\n")));
    EXPECT_FALSE(find<QWidget>("git-history-empty-container")->isVisible());
}

// The names of files show as typed wherever the page draws them: "64x64" keeps its x and "=>"
// stays two characters, in the changed-file rows and in the open file's header.
TEST_F(WidgetTest, TheNamesOfFilesAreDrawnAsTyped) {
    TestRepo repo;
    repo.write("sizes/old 64x64.txt", "a\n");
    repo.commit_all("base");
    repo.git({"mv", "sizes/old 64x64.txt", "sizes/new 64x64=>2.txt"});
    GitPage& page = make_page(repo.root());
    show(page);
    page.open_file("sizes/new 64x64=>2.txt");
    pump();
    const QString typed = QStringLiteral("64x64=>2");
    struct Place {
        const char* what;
        QFont font;
    };
    const Place places[] = {
        {"changed-file rows", GitFileListWidget::row_font()},
        {"file name", find<QWidget>("editor-file-name")->font()},
        {"previous name", find<QWidget>("editor-previous-name")->font()},
        {"folder", find<QWidget>("editor-parent-folder")->font()},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        EXPECT_TRUE(test::draws_as_typed(place.font, typed));
    }
}

// The sentence shows whole: a long one wraps onto as many lines as it needs, none cut off.
TEST_F(WidgetTest, AStartInAFolderThatIsNoRepositorySaysWhyOnTheEmptyPage) {
    const std::string long_folder =
        "/home/me/" + std::string(6, 'x') + "/a folder whose name runs on and on for a good while";
    for (const std::string& folder : {std::string("/home/me/photos"), long_folder}) {
        SCOPED_TRACE(folder);
        root_.reset(); // the view goes before the page it shows
        const std::string sentence = folder + " is not a Git repository";
        stores_.set(StartFolderProblem{sentence});
        GitPage& page = make_page();
        show(page);
        auto* problem = find<kit::Label>("git-empty-state-problem");
        ASSERT_NE(problem, nullptr);
        EXPECT_TRUE(problem->isVisible());
        EXPECT_EQ(problem->text(), QString::fromStdString(sentence));
        EXPECT_GE(problem->height(), problem->heightForWidth(problem->width()));
        EXPECT_LE(problem->width(), problem->window()->width());
    }
}

// A repository in a folder whose name is not UTF-8 keeps its bytes through the Markdown
// preview's file URLs too: a relative link to a file of it opens that file.
TEST_F(WidgetTest, AMarkdownLinkInARepositoryWhoseFolderIsNotUtf8OpensItsFile) {
    git::testing::TempDir dir;
    const std::string root = dir.str() + "/caf\xE9 repo";
    std::filesystem::create_directories(root);
    ASSERT_EQ(git::run_git(root, {"init", "-q", "-b", "main"})->exit_code, 0);
    git::testing::write_file(root + "/docs/guide.md", "# Guide\n");
    git::testing::write_file(root + "/README.md", "See [the guide](docs/guide.md).\n");
    GitPage& page = make_page(root);
    show(page);
    page.open_file("README.md");
    pump();
    auto* preview = find<kit::Button>("editor-markdown-preview");
    ASSERT_TRUE(preview->isVisible());
    click(preview, preview->rect().center());
    auto* viewer = find<markdown::MarkdownView>("git-markdown-preview-text");
    ASSERT_NE(viewer, nullptr);
    const std::string folder =
        QByteArray::fromStdString(dir.str()).toPercentEncoding("/").toStdString();
    EXPECT_EQ(viewer->options().base_url, "file://" + folder + "/caf%E9%20repo/");
    std::vector<std::string> links;
    for (const auto& item : viewer->items())
        if (item.kind == markdown::MarkdownItem::Kind::Text)
            links.insert(links.end(), item.links.begin(), item.links.end());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(viewer->options().on_link_click(links[0]));
    pump();
    EXPECT_EQ(page.selected_file(), "docs/guide.md");
}

TEST_F(WidgetTest, AFileNameShowsEveryCharacterThatCouldHideOrDisguiseIt) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    const std::string disguised = "dir\nname/abc\xE2\x80\xAEtxt.exe\xE2\x80\x8Bzw.txt";
    repo.write(disguised, "x\n");
    GitPage& page = make_page(repo.root());
    show(page);
    page.open_file(disguised);
    pump();
    EXPECT_EQ(find<kit::ElidedLabel>("editor-file-name")->text(), QStringLiteral("abc\\u{202E}txt.exe\\u{200B}zw.txt"));
    EXPECT_EQ(find<kit::ElidedLabel>("editor-parent-folder")->text(), QStringLiteral("- dir\\nname"));
}

TEST_F(WidgetTest, ScreenshotOfThePageWithChanges) {
    TestRepo repo;
    for (int i = 0; i < 12; ++i) repo.write("src/module" + std::to_string(i) + ".cpp", "int x;\n");
    repo.write("README.md", "# Title\n");
    repo.write("old_name.txt", "content that is long enough to be a rename\n");
    repo.commit_all("base");
    for (int i = 0; i < 6; ++i) repo.write("src/module" + std::to_string(i) + ".cpp", "int y;\n");
    repo.git({"add", "src/module1.cpp", "src/module2.cpp"});
    repo.git({"mv", "old_name.txt", "new_name.txt"});
    repo.remove("README.md");
    repo.write("assets/logo.svg", "<svg/>\n");
    repo.write("package.json", "{}\n");
    GitPage& page = make_page(repo.root());
    show(page);
    QTest::mouseMove(list()->viewport(), list()->row_rect({1, 1}).center());
    pump();
    screenshot("git_page.png");
}

// An untracked folder that holds a repository of its own is one row: clicked, or reached with the
// arrow keys, it says what it is, and no editor (an empty "Untitled" buffer) opens for it.
TEST_F(WidgetTest, AFolderRowSaysWhatItIsAndOpensNoEditor) {
    TestRepo repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("base");
    repo.write("a.txt", "two\n");
    repo.git({"init", "-q", "vendor/nested"});
    repo.write("vendor/nested/x.txt", "inside\n");
    GitPage& page = make_page(repo.root());
    show(page);
    ASSERT_EQ(page.status_entries().size(), 2u);
    ASSERT_EQ(page.status_entries()[1].path, "vendor/nested/");
    const auto labels = list()->row_path_labels(RowPosition{0, 1});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].prefix, QStringLiteral("vendor/"));
    EXPECT_EQ(labels[0].name, QStringLiteral("nested/"));

    click(list()->viewport(), list()->row_rect(RowPosition{0, 1}).center());
    pump();
    EXPECT_EQ(page.selected_file(), "vendor/nested/");
    EXPECT_FALSE(page.editor());
    EXPECT_FALSE(page.file_loading());
    auto* folder = find<QWidget>("git-folder-row-state");
    ASSERT_TRUE(folder->isVisible());
    EXPECT_EQ(folder->findChild<kit::Label*>()->text(),
              QStringLiteral("vendor/nested/ is a folder that holds a Git repository of its own"));

    // The file above opens as usual, and going back down shows the folder again.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    pump();
    ASSERT_TRUE(page.editor());
    EXPECT_EQ(page.editor()->path(), "a.txt");
    QTest::keyClick(list(), Qt::Key_Down);
    pump();
    EXPECT_FALSE(page.editor());
    EXPECT_TRUE(find<QWidget>("git-folder-row-state")->isVisible());
}

TEST_F(WidgetTest, AClickedFileOpensInTheFileViewWhereEditsAreSavedFromTheToolbar) {
    TestRepo repo;
    repo.write("a.txt", "one\ntwo\nthree\n");
    repo.write("notes/README.md", "# Title\n");
    repo.commit_all("base");
    repo.write("a.txt", "one\nTWO\nthree\n");
    repo.write("notes/README.md", "# Title\n\nSome *text*.\n");
    GitPage& page = make_page(repo.root());
    show(page);
    EXPECT_TRUE(find<QWidget>("git-no-file-selected")->isVisible());

    click(list()->viewport(), list()->row_rect(RowPosition{0, 0}).center());
    ASSERT_TRUE(page.editor());
    EXPECT_TRUE(widget_->file_view()->editor_widget()->isVisible());
    EXPECT_EQ(find<kit::ElidedLabel>("editor-file-name")->text(), QStringLiteral("a.txt"));
    EXPECT_EQ(find<kit::Label>("editor-status-letter")->text(), QStringLiteral("M"));
    EXPECT_FALSE(find<QWidget>("editor-parent-folder")->isVisible());
    auto* save = find<kit::Button>("editor-save");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(find<QWidget>("editor-markdown-preview")->isVisible());

    // Typing makes it dirty: the dot shows and Save writes the file.
    auto* text = widget_->file_view()->editor_widget()->text_element();
    text->setFocus();
    page.editor()->text_editor()->move_to_end();
    QTest::keyClicks(text, "four");
    pump();
    EXPECT_TRUE(find<QWidget>("editor-unsaved-dot")->isVisible());
    ASSERT_TRUE(save->isEnabled());
    click(save, save->rect().center());
    EXPECT_EQ(repo.read("a.txt"), "one\nTWO\nthree\nfour");
    EXPECT_FALSE(find<QWidget>("editor-unsaved-dot")->isVisible());

    // A Markdown file offers the preview, drawn by the Markdown viewer beside the source.
    repo.write("docs/guide.md", "# Guide\n");
    repo.write("notes/README.md", "See [the site](https://example.com/docs), [the guide](../docs/guide.md) and "
                                  "[a file outside](../../outside.md).\n\n```\ncopied code\n```\n");
    page.open_file("notes/README.md");
    pump();
    EXPECT_TRUE(find<QWidget>("editor-parent-folder")->isVisible());
    auto* preview = find<kit::Button>("editor-markdown-preview");
    ASSERT_TRUE(preview->isVisible());
    click(preview, preview->rect().center());
    EXPECT_TRUE(find<QWidget>("git-markdown-preview-text")->isVisible());
    // Its links open through the platform, relative ones resolve in the file's folder, and the
    // code block's copy button copies.
    auto* viewer = find<markdown::MarkdownView>("git-markdown-preview-text");
    EXPECT_EQ(viewer->options().platform, &platform_);
    EXPECT_TRUE(viewer->options().on_link_click);
    EXPECT_EQ(viewer->options().base_url,
              QUrl::fromLocalFile(QString::fromStdString(repo.root() + "/notes/"))
                  .toString(QUrl::FullyEncoded)
                  .toStdString());
    bool copied = false;
    std::vector<std::string> links;
    for (const auto& item : viewer->items()) {
        if (item.kind == markdown::MarkdownItem::Kind::Text)
            links.insert(links.end(), item.links.begin(), item.links.end());
        if (item.kind != markdown::MarkdownItem::Kind::CopyButton) continue;
        click(viewer, item.rect.center());
        copied = true;
    }
    EXPECT_TRUE(copied);
    EXPECT_EQ(QString::fromStdString(platform_.clipboard()).trimmed(), QStringLiteral("copied code"));
    // A relative link to a file of the repository is a link that opens the file here; one leading
    // out of the repository stays text.
    const std::string guide =
        QUrl::fromLocalFile(QString::fromStdString(repo.root() + "/docs/guide.md")).toString(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(links, (std::vector<std::string>{"https://example.com/docs", guide}));
    EXPECT_FALSE(find<kit::Button>("editor-diff-toggle")->isEnabled());
    root_->resize(1400, 800);
    pump();
    screenshot("file-view-markdown-preview.png");
    EXPECT_FALSE(viewer->options().on_link_click(guide + "/../../../../outside.md"));
    EXPECT_TRUE(viewer->options().on_link_click(guide + "#setup"));
    pump();
    EXPECT_EQ(page.selected_file(), "docs/guide.md");
    EXPECT_TRUE(platform_.opened_urls().empty());
}

// Twenty numbered lines whose 2nd and 15th lines are `second` and `fifteenth`: changing both
// gives two hunks with unchanged lines between them.
std::string twenty_lines(const std::string& second, const std::string& fifteenth) {
    std::string out;
    for (int i = 1; i <= 20; ++i)
        out += (i == 2 ? second : i == 15 ? fifteenth : "line " + std::to_string(i)) + "\n";
    return out;
}

TEST_F(WidgetTest, TheHunkHoverButtonsStageUnstageAndRestoreOnlyTheirHunk) {
    TestRepo repo;
    const std::string base = twenty_lines("line 2", "line 15");
    const std::string both = twenty_lines("TWO", "FIFTEEN");
    GitPage& page = show_changed_file(repo, base, both);
    const auto index = [&] { return repo.git_raw({"show", ":f.txt"}).stdout_bytes; };

    // Stage on the first hunk: the index takes its line only; the working file keeps both.
    auto* stage = hunk_button(1, "stage-hunk");
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(find<kit::Button>("restore-hunk")->isVisible());
    EXPECT_EQ(find<kit::Button>("unstage-hunk"), nullptr);
    click(stage);
    EXPECT_EQ(index(), twenty_lines("TWO", "line 15"));
    EXPECT_EQ(repo.read("f.txt"), both);

    // The staged hunk now offers Unstage, which takes the index back to the commit's text.
    EXPECT_EQ(hunk_button(1, "stage-hunk"), nullptr);
    auto* unstage = hunk_button(1, "unstage-hunk");
    ASSERT_NE(unstage, nullptr);
    click(unstage);
    EXPECT_EQ(index(), base);
    EXPECT_EQ(repo.read("f.txt"), both);

    // Restore on the second hunk asks first, naming the lines; Cancel changes nothing.
    auto* restore = hunk_button(14, "restore-hunk");
    ASSERT_NE(restore, nullptr);
    const auto ask_restore = [&] {
        click(restore);
        auto* dialog = root_->top_dialog();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };
    auto* asked = ask_restore();
    ASSERT_NE(asked, nullptr);
    const auto texts = asked->findChildren<kit::Label*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const kit::Label* l) {
        return l->text() == QStringLiteral("Discard the change at line 15 of f.txt?");
    }));
    click(asked->findChild<kit::Button*>(QStringLiteral("dialog-cancel")));
    EXPECT_EQ(repo.read("f.txt"), both);
    // Confirmed, it puts its line back in the file and leaves the first change.
    restore = hunk_button(14, "restore-hunk");
    ASSERT_NE(restore, nullptr);
    asked = ask_restore();
    ASSERT_NE(asked, nullptr);
    click(asked->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
    pump();
    EXPECT_EQ(repo.read("f.txt"), twenty_lines("TWO", "line 15"));
    EXPECT_EQ(index(), base);
    EXPECT_EQ(page.editor()->text_editor()->text().to_string(), twenty_lines("TWO", "line 15"));
}

// A hunk's Stage takes nothing the editor does not show: while its text holds unsaved edits the
// hunk's buttons say so and stage nothing, and once saved they stage again.
TEST_F(WidgetTest, AHunksStageWaitsForUnsavedEditsToBeSaved) {
    TestRepo repo;
    const std::string base = twenty_lines("line 2", "line 15");
    GitPage& page = show_changed_file(repo, base, twenty_lines("TWO", "line 15"));
    editor::Editor& text = *page.editor()->text_editor();
    text.select_all();
    text.replace_text_in_range(std::nullopt, twenty_lines("TWO", "FIFTEEN"));
    pump();
    auto* stage = hunk_button(1, "stage-hunk");
    ASSERT_NE(stage, nullptr);
    EXPECT_FALSE(stage->isEnabled());
    EXPECT_EQ(stage->tooltip_text(), QStringLiteral("File not saved"));
    click(stage);
    EXPECT_EQ(repo.git_raw({"show", ":f.txt"}).stdout_bytes, base);

    bool saved = false;
    page.editor()->save([&](Status done) { saved = done.has_value(); });
    pump();
    ASSERT_TRUE(saved);
    stage = hunk_button(1, "stage-hunk");
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->isEnabled());
}

TEST_F(WidgetTest, AConflictedFileShowsItsCounterAndTheAcceptAllButtons) {
    TestRepo repo;
    show_conflicted_file(repo);
    EXPECT_EQ(find<kit::Label>("editor-conflict-counter")->text(), QStringLiteral("1/1"));
    EXPECT_FALSE(find<kit::Button>("editor-conflict-next")->isEnabled());
    auto* current = find<kit::Button>("editor-accept-all-current");
    ASSERT_TRUE(current->isEnabled());
    screenshot("file-view-conflict.png");
    click(current, current->rect().center());
    EXPECT_FALSE(find<QWidget>("editor-conflict-counter")->isVisible());
    EXPECT_FALSE(current->isVisible());
    EXPECT_FALSE(find<kit::Button>("editor-accept-all-incoming")->isVisible());
    EXPECT_TRUE(find<kit::Button>("editor-save")->isEnabled());
}

// Accept All resolves the conflict in the editor: Commit enables at once; Stage all then asks
// about the unsaved text before it takes the disk's copy with its markers.
TEST_F(WidgetTest, AfterAcceptAllCommitEnablesAndStagingAllAsksAboutTheUnsavedText) {
    TestRepo repo;
    GitPage& page = show_conflicted_file(repo);
    page.set_commit_message("Merge other");
    pump();
    auto* commit = find<kit::Button>("commit-button-main");
    EXPECT_FALSE(commit->isEnabled());
    EXPECT_TRUE(find<QWidget>("commit-conflicts-warning")->isVisible());
    click(find<kit::Button>("editor-accept-all-incoming"));
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_FALSE(find<QWidget>("commit-conflicts-warning")->isVisible());

    click(find<kit::Button>("stage-all-button"));
    auto* go_on = find<kit::Button>("git-unsaved-discard");
    ASSERT_NE(go_on, nullptr);
    EXPECT_EQ(go_on->label(), QStringLiteral("Stage without saving"));
    EXPECT_EQ(repo.git({"diff", "--name-only", "--diff-filter=U"}), "f.txt"); // nothing staged yet
}

TEST_F(WidgetTest, TheAcceptAllButtonsStayToldApartInNarrowerWindows) {
    TestRepo repo;
    show_conflicted_file(repo);
    for (const int width : {1400, 1200, 1000}) {
        SCOPED_TRACE(width);
        root_->resize(width, 800);
        pump();
        auto* current = find<kit::Button>("editor-accept-all-current");
        auto* incoming = find<kit::Button>("editor-accept-all-incoming");
        ASSERT_TRUE(current->isVisible() && incoming->isVisible());
        // Each label shows whole (a button narrower than it asks for cuts its label) and the two
        // read differently.
        EXPECT_GE(current->width(), current->sizeHint().width());
        EXPECT_GE(incoming->width(), incoming->sizeHint().width());
        EXPECT_NE(current->label(), incoming->label());
        EXPECT_TRUE(current->label().contains(QStringLiteral("Current")));
        EXPECT_TRUE(incoming->label().contains(QStringLiteral("Incoming")));
        for (const char* id : {"editor-save", "editor-whitespace-toggle", "editor-diff-toggle"}) {
            auto* button = find<kit::Button>(id);
            EXPECT_GE(button->width(), button->sizeHint().width()) << id;
        }
    }
}

// The header fits its controls side by side at every window width the program is used at: the
// Repository and Branch boxes are 350 px where there is room and give up width evenly where
// there is not, and no control is drawn over another or past the header's end.
TEST_F(WidgetTest, TheHeaderControlsNeverOverlapInNarrowerWindows) {
    // In the program's own font, as the widths of the labels decide what room the boxes share.
    kit::theme().apply(*qApp);
    TestRepo repo;
    repo.write("f.txt", "f\n");
    repo.commit_all("base");
    show(make_page(repo.root()));
    auto* header = find<QWidget>("git-header");
    ASSERT_NE(header, nullptr);
    for (const int width : {1400, 1200, 1000, 800}) {
        SCOPED_TRACE(width);
        root_->resize(width, 700);
        pump();
        // The controls in their order, the two boxes each on their own, in the header's
        // coordinates.
        std::vector<QWidget*> shown;
        const auto add_shown = [&shown](QLayout* layout) {
            for (int i = 0; i < layout->count(); ++i)
                if (QWidget* w = layout->itemAt(i)->widget(); w && w->isVisible()) shown.push_back(w);
        };
        add_shown(find<QWidget>("git-header-boxes")->layout());
        for (int i = 0; i < header->layout()->count(); ++i)
            if (QWidget* w = header->layout()->itemAt(i)->widget();
                w && w->isVisible() && w->objectName() != QStringLiteral("git-header-boxes"))
                shown.push_back(w);
        ASSERT_GE(shown.size(), 5u);
        int right_of_previous = 0;
        for (QWidget* w : shown) {
            SCOPED_TRACE(w->objectName().toStdString());
            const QRect place(w->mapTo(header, QPoint(0, 0)), w->size());
            EXPECT_GE(place.left(), right_of_previous);
            right_of_previous = place.right() + 1;
        }
        EXPECT_LE(right_of_previous, header->width());
        const auto selects = header->findChildren<ui::DropdownSelect*>();
        ASSERT_EQ(selects.size(), 2);
        EXPECT_EQ(selects[0]->width(), selects[1]->width());
        EXPECT_LE(selects[0]->width(), 350);
        if (width >= 1200) {
            EXPECT_EQ(selects[0]->width(), 350);
        }
        // A box's frame is its own width: the trigger fills the box and no more.
        for (auto* select : selects) EXPECT_EQ(select->trigger()->width(), select->width());
    }
}

// A checkout of thousands of files takes seconds: meanwhile the header says which branch it
// goes to, and a remote operation keeps its own "Syncing" instead.
TEST_F(WidgetTest, TheHeaderSaysWhatLocalOperationRunsUntilItEnds) {
    WithRemote fx;
    fx.repo.git({"branch", "side"});
    fx.repo.write("g.txt", "g\n");
    fx.repo.commit_all("local");
    GitPage& page = make_page(fx.repo.root());
    show(page);
    auto* running = find<QWidget>("git-operation-running");
    auto* text = find<kit::ElidedLabel>("git-operation-running-text");
    ASSERT_TRUE(running && text);
    EXPECT_FALSE(running->isVisible());

    page.switch_branch({"side", false});
    executor_.run_frame(); // the view syncs; the checkout still waits on the pool
    QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the header is laid out again
    EXPECT_TRUE(running->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("Switching to side"));
    EXPECT_EQ(text->shown_text(), text->text()); // whole, where the header has room
    screenshot("header-switching.png");
    pump();
    EXPECT_FALSE(running->isVisible());
    EXPECT_EQ(page.head_status()->branch, "side");

    page.switch_branch({"main", false});
    pump();
    page.push();
    executor_.run_frame();
    QCoreApplication::processEvents();
    EXPECT_FALSE(running->isVisible());
    EXPECT_TRUE(find<QWidget>("git-syncing")->isVisible());
    pump();
    EXPECT_FALSE(find<QWidget>("git-syncing")->isVisible());
}

TEST_F(WidgetTest, TheInteractiveRebaseEditorTakesItsKeysAndRunsFromStart) {
    TestRepo repo;
    show_todo_of_three_commits(repo);
    auto* rows = find<QWidget>("interactive-rebase-list");
    ASSERT_TRUE(rows && rows->isVisible());
    EXPECT_EQ(find<kit::Label>("interactive-rebase-target")->text(), QStringLiteral("Target: HEAD~3"));
    EXPECT_TRUE(rows->hasFocus());
    auto* start = find<kit::Button>("interactive-rebase-submit");
    auto* message = find<kit::Label>("interactive-rebase-message");

    // "s" on the first row breaks the todo; Ctrl+P is not the editor's and changes nothing.
    QTest::keyClick(rows, Qt::Key_S);
    QTest::keyClick(rows, Qt::Key_P, Qt::ControlModifier);
    pump();
    EXPECT_EQ(message->text(), QStringLiteral("The first non-dropped commit must use pick."));
    EXPECT_FALSE(start->isEnabled());
    // Shift+P acts as "p"; then "f" on the second row folds it into the first.
    QTest::keyClick(rows, Qt::Key_P, Qt::ShiftModifier);
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_F);
    pump();
    EXPECT_FALSE(message->isVisible());
    ASSERT_TRUE(start->isEnabled());
    EXPECT_EQ(find<QComboBox>("interactive-rebase-row-action-1")->currentText(), QStringLiteral("fixup"));
    screenshot("interactive-rebase.png");

    click(start, start->rect().center());
    EXPECT_FALSE(find<QWidget>("interactive-rebase-list"));
    EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "3");
    EXPECT_TRUE(repo.exists("two.txt"));
}

// A click anywhere on a todo row, its text included, makes it the current row, which is drawn
// apart from the others in either theme; the letter keys then act on it.
TEST_F(WidgetTest, TheTodoEditorShowsItsCurrentRowAndAClickOnARowsTextMakesItCurrent) {
    const kit::ThemeMode modes[] = {kit::ThemeMode::Light, kit::ThemeMode::Dark};
    for (const auto mode : modes) {
        SCOPED_TRACE(mode == kit::ThemeMode::Dark ? "dark" : "light");
        kit::theme().set_mode(mode);
        TestRepo repo;
        show_todo_of_three_commits(repo);
        auto* text = find<QWidget>("interactive-rebase-row-summary-2");
        ASSERT_TRUE(text && text->isVisible());
        click(text, QPoint(4, text->height() / 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
        pump();
        EXPECT_EQ(find<QComboBox>("interactive-rebase-row-action-0")->currentText(), QStringLiteral("pick"));
        EXPECT_EQ(find<QComboBox>("interactive-rebase-row-action-2")->currentText(), QStringLiteral("squash"));

        // The current row's background, beside its text, differs from the other rows' and from
        // the theme's background, which the page has in the program.
        const QImage window = root_->grab().toImage();
        const auto background = [&](int row) {
            auto* w = find<QWidget>(("interactive-rebase-row-" + std::to_string(row)).c_str());
            return window.pixelColor(w->mapTo(root_.get(), QPoint(w->width() - 3, w->height() / 2)));
        };
        EXPECT_EQ(background(0), background(1));
        EXPECT_NE(background(2), background(1));
        EXPECT_NE(background(2).rgba(), kit::theme().colors().background.to_qcolor().rgba());

        // A row moved down by its button stays current in its new place.
        const QString first = find<kit::ElidedLabel>("interactive-rebase-row-summary-0")->text();
        click(find<kit::Button>("interactive-rebase-row-down-0"));
        QTest::keyClick(find<QWidget>("interactive-rebase-list"), Qt::Key_D);
        pump();
        EXPECT_EQ(find<kit::ElidedLabel>("interactive-rebase-row-summary-1")->text(), first);
        EXPECT_EQ(find<QComboBox>("interactive-rebase-row-action-1")->currentText(), QStringLiteral("drop"));
        EXPECT_EQ(find<QComboBox>("interactive-rebase-row-action-0")->currentText(), QStringLiteral("pick"));
        root_.reset();
    }
    kit::theme().set_mode(kit::ThemeMode::Light);
}

// A summary longer than its row is cut between letters and ends in "…", whole in its tooltip.
TEST_F(WidgetTest, ALongSummaryInTheTodoEditorEndsInAnEllipsis) {
    TestRepo repo;
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    repo.write("short.txt", "short\n");
    repo.commit_all("Short");
    repo.write("long.txt", "long\n");
    const std::string summary = "Make " + std::string(300, 'w') + " end";
    repo.commit_all(summary);
    GitPage& page = make_page(repo.root());
    show(page);
    ASSERT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(2)), std::nullopt);
    pump();
    // The newest commit is the last row; the short summary is shown whole.
    auto* whole = find<kit::ElidedLabel>("interactive-rebase-row-summary-0");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->shown_text(), whole->text());
    auto* text = find<kit::ElidedLabel>("interactive-rebase-row-summary-1");
    ASSERT_TRUE(text && text->isVisible());
    EXPECT_TRUE(text->text().endsWith(QString::fromStdString("  " + summary)));
    const QString shown = text->shown_text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(text->text().startsWith(shown.chopped(1)));
    EXPECT_LE(text->fontMetrics().horizontalAdvance(shown), text->width());
    auto* row = find<QWidget>("interactive-rebase-row-1");
    EXPECT_LE(text->mapTo(row, QPoint(text->width(), 0)).x(), row->width());
}

TEST_F(WidgetTest, TheTodoEditorTakesItsLetterKeysThroughARowsSelectAndClosingGivesTheKeysToTheOpenFile) {
    TestRepo repo;
    for (const char* name : {"base", "one", "two", "three"}) {
        repo.write(std::string(name) + ".txt", std::string(name) + "\n");
        repo.commit_all(name);
    }
    GitPage& page = make_page(repo.root());
    show(page);
    page.open_file("two.txt");
    pump();
    ASSERT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(3)), std::nullopt);
    pump();
    // A click on the second row's select selects that row and leaves the keys with the select.
    auto* select = find<QComboBox>("interactive-rebase-row-action-1");
    ASSERT_TRUE(select && select->isVisible());
    QTest::mouseClick(select, Qt::LeftButton, Qt::NoModifier, select->rect().center());
    pump();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    select->setFocus(Qt::MouseFocusReason);
    pump();
    ASSERT_TRUE(select->hasFocus());
    QTest::keyClick(select, Qt::Key_D);
    pump();
    EXPECT_EQ(select->currentText(), QStringLiteral("drop"));
    EXPECT_EQ(find<QComboBox>("interactive-rebase-row-action-0")->currentText(), QStringLiteral("pick"));
    QTest::keyClick(select, Qt::Key_S);
    pump();
    EXPECT_EQ(select->currentText(), QStringLiteral("squash"));

    // Cancel closes the editor and the open file's editor takes the keys.
    auto* cancel = find<kit::Button>("interactive-rebase-cancel");
    click(cancel);
    EXPECT_FALSE(page.interactive_rebase_view());
    ASSERT_TRUE(widget_->file_view()->editor_widget());
    EXPECT_EQ(QApplication::focusWidget(), widget_->file_view()->editor_widget()->text_element());
}

TEST_F(WidgetTest, SwitchingTheSidebarBackToChangesPutsTheKeysInTheFileList) {
    TestRepo repo;
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("a.txt", "edited\n");
    repo.write("b.txt", "new\n");
    GitPage& page = make_page(repo.root());
    show(page);
    auto* toggle = find<kit::Button>("sidebar-mode-toggle-button");
    click(toggle);
    ASSERT_TRUE(page.history_mode());
    click(toggle);
    ASSERT_FALSE(page.history_mode());
    EXPECT_EQ(QApplication::focusWidget(), list());
    EXPECT_EQ(page.file_list().selected_index, (RowPosition{0, 0}));
    // The arrow keys work at once, without a click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    pump();
    EXPECT_EQ(page.selected_file(), "b.txt");
}

TEST_F(WidgetTest, TheDiffToggleIsOffForBinaryFilesAndForFilesTheirCommitAddedOrDeleted) {
    TestRepo repo;
    // Not UTF-8 and holding a NUL: a binary file.
    repo.write("blob.bin", std::string("\x80\x81\0one", 6));
    repo.write("kept.txt", "kept\n");
    repo.commit_all("base");
    repo.write("added.txt", "added\n");
    repo.write("kept.txt", "kept and edited\n");
    repo.commit_all("second");
    repo.write("blob.bin", std::string("\x80\x81\0three", 8));
    GitPage& page = make_page(repo.root());
    show(page);
    auto* toggle = find<kit::Button>("editor-diff-toggle");
    const auto toggle_state = [&] { return std::pair{toggle->isEnabled(), toggle->label()}; };
    const std::pair<bool, QString> off{false, QStringLiteral("Split")};

    page.open_file("blob.bin");
    pump();
    ASSERT_TRUE(page.binary_preview().binary);
    EXPECT_EQ(toggle_state(), off);

    // The second commit: it added added.txt and changed kept.txt.
    const std::string second = repo.rev("HEAD");
    page.set_sidebar_mode(true);
    pump();
    page.set_history_commit_expanded(second, true);
    pump();
    page.open_history_file(second, "added.txt");
    pump();
    ASSERT_TRUE(page.history_file());
    EXPECT_EQ(toggle_state(), off);
    page.open_history_file(second, "kept.txt");
    pump();
    EXPECT_TRUE(toggle->isEnabled());
}

TEST_F(WidgetTest, TheHoverButtonsFollowTheDiffAfterAClickWithoutThePointerMoving) {
    TestRepo repo;
    show_changed_file(repo, twenty_lines("line 2", "line 15"), twenty_lines("TWO", "line 15"));
    auto* stage = hunk_button(1, "stage-hunk");
    ASSERT_NE(stage, nullptr);
    click(stage);
    executor_.advance(std::chrono::seconds(1));
    pump();
    // Still over the same place: the hunk is staged now, and its button says so.
    EXPECT_EQ(find<kit::Button>("stage-hunk"), nullptr);
    auto* unstage = find<kit::Button>("unstage-hunk");
    ASSERT_NE(unstage, nullptr);
    EXPECT_TRUE(unstage->isVisible());
}

TEST_F(WidgetTest, AcceptingAConflictTakesItsButtonsAway) {
    TestRepo repo;
    GitPage& page = show_conflicted_file(repo);
    auto* incoming = hunk_button(0, "accept-incoming-conflict");
    ASSERT_NE(incoming, nullptr);
    click(incoming);
    executor_.advance(std::chrono::seconds(1));
    pump();
    EXPECT_EQ(page.editor()->text_editor()->text().to_string(), "theirs\n");
    for (const char* id : {"accept-current-conflict", "accept-incoming-conflict", "accept-both-conflict"})
        EXPECT_EQ(find<kit::Button>(id), nullptr) << id;
}

TEST_F(WidgetTest, WhileAPullRequestBranchIsBroughtUpToDateTheFileViewSaysAConflictMayOpen) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    GitPage& page = make_page(repo.root());
    show(page);
    page.switch_to_pull_request_branch(repo.root(), "feature");
    // The views hear of the sync; its Git work still waits on the pool.
    executor_.run_one_turn();
    QCoreApplication::processEvents();
    auto* state = find<QWidget>("git-editor-loading-state");
    ASSERT_TRUE(state && state->isVisible());
    EXPECT_EQ(state->findChild<kit::Label*>()->text(), QStringLiteral("Opening conflict resolution..."));
    pump();
    EXPECT_FALSE(page.pending_pr_branch());
    EXPECT_TRUE(find<QWidget>("git-no-file-selected")->isVisible());
}

TEST_F(WidgetTest, TheCommitButtonShowsItsKeysAndTheMessageGrowsFromOneToFiveRows) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    show(page);
    auto* commit = find<kit::Button>("commit-button-main");
    EXPECT_EQ(commit->trailing_tag(), QStringLiteral("Ctrl+Enter"));
    auto* input = widget_->sidebar()->commit_input();
    EXPECT_EQ(input->visible_rows(), 1);
    input->focus_input();
    const auto rows_after = [&](const char* text) {
        QTest::keyClicks(input->editor(), QString::fromLatin1(text));
        pump();
        return input->visible_rows();
    };
    EXPECT_EQ(rows_after("Subject"), 1);
    QTest::keyClick(input->editor(), Qt::Key_Return);
    EXPECT_EQ(rows_after("second line"), 2);
    for (int i = 0; i < 6; ++i) QTest::keyClick(input->editor(), Qt::Key_Return);
    EXPECT_EQ(rows_after("last"), 5);
    EXPECT_EQ(page.commit_message().substr(0, 8), "Subject\n");
}

// A message typed for one repository stays with it: another repository's box starts empty, and
// its commit never carries the other's text.
TEST_F(WidgetTest, EachRepositoryKeepsItsOwnCommitMessage) {
    TestRepo a, b;
    for (TestRepo* repo : {&a, &b}) {
        repo->write("f.txt", "base\n");
        repo->commit_all("base");
        repo->write("f.txt", "edited\n");
    }
    EXPECT_TRUE(config::record_recent_repository(b.root()));
    GitPage& page = make_page(a.root());
    show(page);
    auto* input = widget_->sidebar()->commit_input();
    const auto type = [&](const char* text) {
        input->focus_input();
        QTest::keyClicks(input->editor(), QString::fromLatin1(text));
        pump();
    };
    const auto commit_with_keys = [&] {
        input->focus_input();
        QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
        pump();
    };
    type("Draft for A");

    page.select_repository(b.root());
    pump();
    EXPECT_EQ(input->text(), QString());
    commit_with_keys(); // a blank message commits nothing
    EXPECT_EQ(b.git({"rev-list", "--count", "HEAD"}), "1");
    type("Work in B");
    commit_with_keys();
    EXPECT_EQ(b.git({"log", "-1", "--format=%s"}), "Work in B");
    type("Draft for B");

    page.select_repository(a.root());
    pump();
    EXPECT_EQ(input->text(), QStringLiteral("Draft for A"));
    EXPECT_EQ(a.git({"rev-list", "--count", "HEAD"}), "1");
    page.select_repository(b.root());
    pump();
    EXPECT_EQ(input->text(), QStringLiteral("Draft for B"));
}

// Resolved to the current side, a merge leaves no change of its own: the commit area still
// offers its commit (not "Publish branch"), Ctrl+Enter makes it, and meanwhile the commit menu
// and the palette offer nothing that would rewrite or replace HEAD under the merge.
TEST_F(WidgetTest, AMergeWhoseConflictsWentToTheCurrentSideIsCommittedFromTheCommitArea) {
    TestRepo repo;
    repo.start_conflicted_merge();
    const std::string ours = repo.head();
    repo.git({"checkout", "--ours", "f.txt"});
    repo.git({"add", "f.txt"});
    GitPage& page = make_page(repo.root());
    show(page);
    use_key_bindings();
    ASSERT_TRUE(page.merge_in_progress());
    ASSERT_TRUE(page.status_entries().empty());
    ASSERT_TRUE(page.branch_needs_publishing());
    // The merge was started outside the page: its box holds the message git prepared for it.
    auto* input = widget_->sidebar()->commit_input();
    EXPECT_EQ(input->text(), QStringLiteral("Merge branch 'other'"));

    EXPECT_EQ(list()->placeholder_text(), QStringLiteral("No changes. Commit to conclude the merge."));
    auto* commit = find<kit::Button>("commit-button-main");
    EXPECT_EQ(commit->label(), QStringLiteral("Commit"));
    EXPECT_TRUE(commit->isEnabled());
    const auto rows = open_palette(page);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(palette_offers(rows[0], "Commit"));
    for (const char* title : {"Amend", "Undo last commit", "Force push (with lease)"})
        EXPECT_FALSE(palette_offers(rows[0], title)) << title;
    click(find<kit::Button>("commit-button-menu"));
    pump();
    for (const char* entry : {"commit-menu-amend", "commit-menu-undo", "commit-menu-force-push"}) {
        auto* item = find<QWidget>(entry);
        ASSERT_NE(item, nullptr) << entry;
        EXPECT_FALSE(item->isEnabled()) << entry;
    }
    root_->close_popovers();
    pump();

    input->focus_input();
    QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
    pump();
    EXPECT_FALSE(page.merge_in_progress());
    EXPECT_FALSE(repo.exists(".git/MERGE_HEAD"));
    EXPECT_EQ(repo.git({"rev-parse", "HEAD^1", "HEAD^2"}), ours + "\n" + repo.rev("other"));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "Merge branch 'other'");
    EXPECT_EQ(repo.read("f.txt"), "ours\n");
    EXPECT_EQ(list()->placeholder_text(), QStringLiteral("No changes"));
}

// A cherry-pick stopped on its conflict, resolved and staged: the commit menu offers no Amend
// (git refuses to amend the commit before the pick), the Branch box says why no branch can be
// switched to, and the pull badge pulls nothing; the commit before the pick stays as it was.
TEST_F(WidgetTest, DuringACherryPickTheCommitAreaAndHeaderOfferNothingGitRefuses) {
    WithRemote with;
    TestRepo& repo = with.repo;
    diverge_on_f(repo, false);
    repo.git_raw({"cherry-pick", "other"});
    repo.write("f.txt", "resolved\n");
    repo.git({"add", "f.txt"});
    const std::string before = repo.head();
    GitPage& page = make_page(repo.root());
    show(page);
    ASSERT_TRUE(page.cherry_pick().has_value());

    click(find<kit::Button>("commit-button-menu"));
    pump();
    auto* amend = find<QWidget>("commit-menu-amend");
    ASSERT_NE(amend, nullptr);
    EXPECT_FALSE(amend->isEnabled());
    click(amend);
    pump();
    root_->close_popovers();
    pump();
    settle();
    EXPECT_EQ(repo.head(), before);
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "ours");

    auto* branch_select = qobject_cast<ui::DropdownSelect*>(
        find<QWidget>("git-header-branch-select")->parentWidget());
    ASSERT_NE(branch_select, nullptr);
    click(branch_select->trigger());
    pump();
    auto* notice = find<kit::Label>("dropdown-select-notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(),
              QStringLiteral(
                  "A cherry-pick is in progress: commit or abort it before switching branches."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    pump();
    EXPECT_FALSE(find<QWidget>("branch-behind-pull")->isEnabled());

    // Once the pick is committed, each is offered again.
    page.commit();
    settle();
    pump();
    ASSERT_FALSE(page.cherry_pick().has_value());
    EXPECT_TRUE(find<QWidget>("branch-behind-pull")->isEnabled());
    click(branch_select->trigger());
    pump();
    EXPECT_FALSE(find<kit::Label>("dropdown-select-notice")->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first menu
    click(find<kit::Button>("commit-button-menu"));
    pump();
    EXPECT_TRUE(find<QWidget>("commit-menu-amend")->isEnabled());
    root_->close_popovers();
    pump();
}

TEST_F(WidgetTest, CtrlEnterCommitsFromTheDiffEditorAsFromTheMessage) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    show(page);
    use_key_bindings();
    page.open_file("f.txt");
    pump();
    page.set_commit_message("From the editor");
    QWidget* text = widget_->file_view()->editor_widget()->text_element();
    text->setFocus();
    pump();
    ASSERT_EQ(QApplication::focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    pump();
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "From the editor");
    EXPECT_EQ(repo.read("f.txt"), "edited\n");
}

TEST_F(WidgetTest, AfterAcceptBothTheKeysStayInTheEditorWhereCtrlSSaves) {
    TestRepo repo;
    show_conflicted_file(repo);
    use_key_bindings();
    auto* both = hunk_button(0, "accept-both-conflict");
    ASSERT_NE(both, nullptr);
    click(both);
    QWidget* text = widget_->file_view()->editor_widget()->text_element();
    EXPECT_EQ(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    pump();
    EXPECT_EQ(repo.read("f.txt"), "ours\ntheirs\n");
}

TEST_F(WidgetTest, AConflictResolvedByHandTakesItsAcceptButtonsWithIt) {
    TestRepo repo;
    GitPage& page = show_conflicted_file(repo);
    ASSERT_NE(hunk_button(0, "accept-current-conflict"), nullptr);
    // The pointer stays where it is while the markers are typed away and the file saved.
    editor::Editor& text = *page.editor()->text_editor();
    text.select_all();
    text.replace_text_in_range(std::nullopt, "resolved by hand\n");
    pump();
    for (const char* id : {"accept-current-conflict", "accept-incoming-conflict", "accept-both-conflict"})
        EXPECT_EQ(find<kit::Button>(id), nullptr) << id;
    bool saved = false;
    page.editor()->save([&](Status done) { saved = done.has_value(); });
    pump();
    EXPECT_TRUE(saved);
    for (const char* id : {"accept-current-conflict", "accept-incoming-conflict", "accept-both-conflict"})
        EXPECT_EQ(find<kit::Button>(id), nullptr) << id;
    // The toolbar's accept-all buttons went with the last conflict region too, while the file is
    // still listed as conflicted until it is staged.
    ASSERT_EQ(page.status_entries()[0].kind, git::ChangeKind::Conflicted);
    for (const char* id : {"editor-accept-all-current", "editor-accept-all-incoming"})
        EXPECT_FALSE(find<kit::Button>(id)->isVisible()) << id;
}

// With nothing to commit or push, Ctrl+K Enter neither undoes nor amends the last commit: the
// palette offers both, after the row it opens on.
TEST_F(WidgetTest, CtrlKEnterNeverUndoesOrAmendsTheLastCommit) {
    struct Case {
        const char* name;
        bool detached; // else main as origin/main holds it
    };
    for (const Case c : {Case{"a pushed commit", false}, Case{"a commit on a detached HEAD", true}}) {
        SCOPED_TRACE(c.name);
        git::testing::TempDir remote;
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.write("f.txt", "pushed\n");
        const std::string head = repo.commit_all("pushed work");
        repo.git({"init", "-q", "--bare", remote.str()});
        repo.git({"remote", "add", "origin", remote.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
        if (c.detached) repo.git({"checkout", "-q", "--detach"});
        GitPage& page = make_page(repo.root());
        const auto rows = open_palette(page);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_FALSE(rows[0].rows.empty());
        for (const char* title : {"Undo last commit", "Amend"}) {
            EXPECT_TRUE(palette_offers(rows[0], title)) << title;
            EXPECT_NE(rows[0].rows.front().title, QString::fromLatin1(title));
        }
        show(page);
        ASSERT_NO_FATAL_FAILURE(press_enter_in_palette());
        settle();

        auto* question = find<QWidget>("git-confirm-dialog");
        EXPECT_FALSE(question && question->isVisible());
        EXPECT_EQ(repo.head(), head);
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
        root_.reset();
        page_.reset();
        settle();
    }
}

// During a rebase stopped on a conflict, Ctrl+K Enter leaves the commit where it is; "Rebase
// skip", found by its name, asks first and names the commit it would drop.
TEST_F(WidgetTest, CtrlKEnterNeverSkipsTheCommitARebaseStoppedOn) {
    TestRepo repo;
    ASSERT_NO_FATAL_FAILURE(stop_topic_rebase(repo, true, {"Topic: greet"}));
    const std::string stopped = repo.rev("REBASE_HEAD");
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.rebase_in_progress());
    show(page);
    ASSERT_NO_FATAL_FAILURE(press_enter_in_palette());
    settle();
    EXPECT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(repo.rev("REBASE_HEAD"), stopped);
    if (auto* question = find<QWidget>("git-confirm-dialog"); question && question->isVisible()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pump();
    }

    ASSERT_NO_FATAL_FAILURE(press_enter_in_palette("rebase skip"));
    settle();
    pump();
    QWidget* question = nullptr;
    for (auto* dialog : root_->findChildren<QWidget*>(QStringLiteral("git-confirm-dialog")))
        if (dialog->isVisible()) question = dialog;
    ASSERT_TRUE(question);
    const auto texts = question->findChildren<kit::Label*>();
    const std::string named =
        stopped.substr(0, 7) + " \u201CTopic: greet\u201D is left out of topic";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const kit::Label* l) {
        return l->text().toStdString().rfind(named, 0) == 0;
    }));
    EXPECT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(repo.rev("REBASE_HEAD"), stopped);
}

TEST_F(WidgetTest, EnterOnThePalettesForcePushAsksBeforeAnythingIsPushed) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"init", "-q", "--bare", remote.str()});
    repo.git({"remote", "add", "origin", remote.str()});
    repo.git({"push", "-q", "-u", "origin", "main"});
    // Rewritten after the push: the force push is the row the search finds.
    repo.write("f.txt", "amended\n");
    repo.git({"commit", "-q", "--amend", "-am", "amended"});
    const auto remote_tip = [&] { return git::run_git(remote.str(), {"rev-parse", "main"})->stdout_bytes; };
    const std::string pushed = remote_tip();
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.can_force_push());
    show(page);
    ASSERT_NO_FATAL_FAILURE(press_enter_in_palette("force push"));

    auto* question = find<QWidget>("git-confirm-dialog");
    ASSERT_TRUE(question && question->isVisible());
    const auto texts = question->findChildren<kit::Label*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const kit::Label* l) {
        return l->text() == QStringLiteral("1 commit of origin/main that main does not have will leave it, for everyone.");
    }));
    EXPECT_EQ(remote_tip(), pushed);
    EXPECT_FALSE(page.remote_operation_running());
}

TEST_F(WidgetTest, AfterAnEntryOfTheCommitMenuTheKeysStayWithThePage) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    show(page);
    use_key_bindings();
    ASSERT_TRUE(page.can_amend());
    // Opened with the keys, Amend chosen with the keys.
    auto* menu_button = find<kit::Button>("commit-button-menu");
    menu_button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu_button, Qt::Key_Space);
    pump();
    auto* menu = find<QWidget>("commit-menu");
    ASSERT_TRUE(menu && menu->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), find<QWidget>("commit-menu-amend"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    pump();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(widget_->isAncestorOf(QApplication::focusWidget()));

    // Ctrl+K, with the focus where it is, opens the palette.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    pump();
    auto* palette = find<QWidget>("command-palette");
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
}

TEST_F(WidgetTest, ARebaseStoppedOnACommitThatBecameEmptySaysSoAndContinueAsksToSkipIt) {
    struct Case {
        const char* name;
        bool git_runs_it;
    };
    const Case cases[] = {{"rebase of the page", false}, {"rebase git runs", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        stop_topic_rebase(repo, c.git_runs_it);
        GitPage& page = make_page(repo.root());
        show(page);
        EXPECT_EQ(find<ui::StatusAlert>("commit-rebase-empty-info"), nullptr); // conflicted

        // Resolved to what the branch has: nothing is left of the commit.
        repo.write("f.txt", "main\n");
        repo.git({"add", "f.txt"});
        page.reload_status();
        pump();
        auto* said = find<ui::StatusAlert>("commit-rebase-empty-info");
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->isVisible());
        EXPECT_EQ(said->title_text(), QStringLiteral("The commit became empty"));
        EXPECT_TRUE(said->message().contains(QStringLiteral("Continue asks to skip the commit")));

        auto* proceed = find<kit::Button>("commit-button-main");
        ASSERT_TRUE(proceed->isEnabled());
        click(proceed);
        // Continue drops nothing unasked: the rebase still stands at the commit.
        EXPECT_TRUE(page.rebase_in_progress());
        auto* question = root_->top_dialog();
        ASSERT_TRUE(question && question->isVisible());
        const auto texts = question->findChildren<kit::Label*>();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const kit::Label* l) {
            return l->text() == QStringLiteral("Skip this commit?");
        }));
        click(question->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
        pump();
        EXPECT_FALSE(page.rebase_in_progress());
        EXPECT_EQ(repo.rev("topic"), repo.rev("main"));
        EXPECT_EQ(find<ui::StatusAlert>("commit-rebase-empty-info"), nullptr);
        root_.reset();
        page_.reset();
        settle();
    }
}

// An interactive rebase started in a terminal stopped at an `edit`: the commit is there whole.
// The commit area says git stopped for it to be amended, not that it became empty, and
// Continue keeps it without a question.
TEST_F(WidgetTest, AnEditStopOfARebaseIsSaidAsGitSaysItAndContinueKeepsTheCommit) {
    TestRepo repo;
    for (const char* name : {"one", "two", "three"}) {
        repo.write(std::string(name) + ".txt", std::string(name) + "\n");
        repo.commit_all(name);
    }
    repo.git({"-c", "sequence.editor=sed -i 1s/^pick/edit/", "rebase", "-i", "HEAD~2"});
    const std::string stopped = repo.head();
    GitPage& page = make_page(repo.root());
    show(page);
    ASSERT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(find<ui::StatusAlert>("commit-rebase-empty-info"), nullptr);
    auto* said = find<ui::StatusAlert>("commit-rebase-edit-info");
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->title_text(), QStringLiteral("You are editing a commit"));
    EXPECT_EQ(said->message().toStdString(),
              "The rebase of main stopped at " + stopped.substr(0, 7) +
                  " \u201Ctwo\u201D for you to amend it: what you stage goes into it when you continue. "
                  "Continue keeps the commit and goes on with the rebase.");

    click(find<kit::Button>("commit-button-main"));
    settle();
    pump();
    EXPECT_FALSE(root_->top_dialog());
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_EQ(repo.git({"log", "--format=%s"}), "three\ntwo\none");
    EXPECT_EQ(find<ui::StatusAlert>("commit-rebase-edit-info"), nullptr);
}

TEST_F(WidgetTest, TheHeaderAndToolbarNameTheirControlsAndALongFileNameLosesItsMiddle) {
    TestRepo repo;
    const std::string name = "a_very_long_file_name" + std::string(120, 'x') + "_past_the_toolbar_end.txt";
    repo.write("deep/folder/" + name, "one\n");
    repo.commit_all("base");
    repo.write("deep/folder/" + name, "two\n");
    GitPage& page = make_page(repo.root());
    show(page);
    EXPECT_EQ(find<kit::Button>("branch-ahead-push")->tooltip_text(), QStringLiteral("Push"));
    EXPECT_EQ(find<kit::Button>("branch-behind-pull")->tooltip_text(), QStringLiteral("Pull"));

    root_->resize(1000, 700);
    page.open_file("deep/folder/" + name);
    pump();
    auto* label = find<kit::ElidedLabel>("editor-file-name");
    ASSERT_NE(label, nullptr);
    const QString shown = label->shown_text();
    EXPECT_NE(shown, label->text());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("a_very"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end.txt"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(label->toolTip(), QString::fromStdString("deep/folder/" + name));
}

// The file search covers the changed files: in a repository without any it opens to say so, and
// a search among changed files that matches none says "No matches".
TEST_F(WidgetTest, TheFileSearchSaysWhenThereAreNoChangedFiles) {
    struct Case {
        bool changed;
        const char* typed;
        const char* says;
    };
    const Case cases[] = {{false, "", "No changed files"}, {true, "zzz", "No matches"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        if (c.changed) repo.write("f.txt", "edited\n");
        GitPage& page = make_page(repo.root());
        show(page);
        page.show_file_search();
        pump();
        ASSERT_NE(find<QWidget>("search-file-palette"), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        pump();
        auto* empty = find<kit::Label>("searchable-list-empty");
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->text(), QLatin1String(c.says));
        root_.reset();
    }
}

TEST_F(WidgetTest, AFilePickedInTheFileSearchIsSelectedAndScrolledToInTheChangedFileList) {
    TestRepo repo;
    for (int i = 0; i < 80; ++i) repo.write("f" + std::to_string(100 + i) + ".txt", "base\n");
    repo.commit_all("base");
    for (int i = 0; i < 80; ++i) repo.write("f" + std::to_string(100 + i) + ".txt", "edited\n");
    GitPage& page = make_page(repo.root());
    show(page);
    QWidget* viewport = list()->viewport();
    click(viewport, list()->row_rect({0, 0}).center());
    ASSERT_EQ(page.selected_file(), "f100.txt");
    const auto far = page.file_list().position_of("f170.txt");
    ASSERT_TRUE(far);
    ASSERT_FALSE(viewport->rect().contains(list()->row_rect(*far)));

    page.show_file_search();
    pump();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("f170"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    pump();
    EXPECT_EQ(page.selected_file(), "f170.txt");
    const auto selected = list()->shown().selected_index;
    ASSERT_TRUE(selected);
    EXPECT_EQ(list()->shown().entry_at(*selected)->path, "f170.txt");
    EXPECT_TRUE(viewport->rect().contains(list()->row_rect(*selected)));
}

TEST_F(WidgetTest, TheHunkButtonsKeepClearOfTheChangedLinesAndStayOverTheirLineNumbers) {
    struct Case {
        std::string tail;      // of the changed line, before and after
        bool on_the_first_row; // where the buttons go when they cover no changed text there
    };
    const Case cases[] = {{"", true}, {" " + std::string(400, 'x'), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail.size());
        TestRepo repo;
        show_changed_file(repo, twenty_lines("line 2" + c.tail, "line 15"),
                          twenty_lines("TWO" + c.tail, "line 15"));
        auto* stage = hunk_button(1, "stage-hunk");
        ASSERT_NE(stage, nullptr);
        auto* view = widget_->file_view()->editor_widget();
        const editor::Editor& text = *view->editor();
        const auto [found, first] = text.find_row_by_hunk_key(text.hovered_hunk_key()->str());
        ASSERT_TRUE(found);
        const QRect bar(stage->parentWidget()->mapTo(view, QPoint(0, 0)),
                        stage->parentWidget()->size());
        const int row_y = *view->row_top(first);
        EXPECT_EQ(bar.top() == row_y, c.on_the_first_row);
        // No changed row's text lies under the buttons.
        const int lh = static_cast<int>(text.line_height());
        for (std::uint64_t r = first; r < first + 2; ++r) {
            const auto top = view->row_top(r);
            const auto end = view->row_text_right(r);
            ASSERT_TRUE(top && end);
            const QRect row_text(view->text_element()->mapTo(view, QPoint(0, 0)).x(), *top,
                                 *end - view->text_element()->mapTo(view, QPoint(0, 0)).x(), lh);
            EXPECT_FALSE(bar.intersects(row_text)) << r;
        }
        // On its way to the buttons the pointer leaves the text for the row's line numbers.
        auto* gutter = view->findChild<QWidget*>(QStringLiteral("editor-gutter-inline"));
        ASSERT_NE(gutter, nullptr);
        QTest::mouseMove(
            gutter, QPoint(gutter->width() / 2, gutter->mapFrom(view, QPoint(0, row_y + 4)).y()));
        pump();
        auto* still = find<kit::Button>("stage-hunk");
        ASSERT_NE(still, nullptr);
        EXPECT_TRUE(still->isVisible());
        root_.reset();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
