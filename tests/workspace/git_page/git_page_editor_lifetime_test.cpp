// The file view when the page replaces or drops the open file's editor while its view still has
// work queued: paints, posted syncs, a status reload racing files that come and go on disk.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_gutter.h"
#include "editor/editor_widget.h"
#include "framework/executor.h"
#include "git_page_test_support.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "page_window_test_support.h"
#include "workspace/git_page/file_view_widget.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_page_widget.h"
#include "workspace/git_page/git_sidebar_widget.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class EditorLifetimeTest : public PageWindowTest<PageTest> {
protected:
    editor::EditorWidget* view() const { return widget_->file_view()->editor_widget(); }

    // Asks every pane of every editor view to repaint, as the caret's blink and the pointer
    // keep doing, and every view to sync at the next frame, as a resize does.
    void queue_view_work() {
        for (auto* gutter : root_->findChildren<editor::EditorGutter*>())
            gutter->update();
        for (auto* text : root_->findChildren<editor::EditorElement*>())
            text->update();
        for (auto* v : root_->findChildren<editor::EditorWidget*>())
            if (v->isVisible()) v->resize(v->width(), v->height() - 1);
    }

    // Runs the page's work one turn at a time with Qt's events (the paints) between turns and
    // new view work queued before each, as the real loop interleaves them; then settles.
    void run_turns() {
        for (int i = 0; i < 100; ++i) {
            queue_view_work();
            const std::size_t ran = executor_.run_blocking_jobs() + executor_.run_one_turn();
            QCoreApplication::processEvents();
            if (ran == 0) break;
        }
        pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The file view shows the page's editor, or no view when the page has none.
    void expect_view_matches_page(GitPage& page) {
        editor::Editor* shown = page.editor() ? page.editor()->text_editor() : nullptr;
        if (!shown) {
            EXPECT_EQ(view(), nullptr);
            return;
        }
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(view()->editor(), shown);
        EXPECT_TRUE(view()->isVisible());
    }
};

// The open file's editor is replaced while its view has a paint pending and a sync posted: the
// old view leaves the screen before the old editor goes, the new editor gets a view of its own,
// and the old ones are gone once the loop ran.
TEST_F(EditorLifetimeTest, ReplacingTheOpenFilesEditorLetsItsViewGoFirst) {
    TestRepo other;
    other.write("o.txt", "o\n");
    other.commit_all("other");
    struct Case {
        const char* how;
        const char* opened;
        std::function<void(TestRepo&, GitPage&)> replace;
        bool at_once;                           // the editor goes within the call
        std::optional<std::string> shown_after; // the text of the editor that replaces it
    };
    const Case cases[] = {
        {"another file opens", "a.txt", [](TestRepo&, GitPage& page) { page.open_file("b.txt"); },
         true, "four\n"},
        {"the file vanishes and the status reloads", "new.txt",
         [](TestRepo& repo, GitPage& page) {
             repo.remove("new.txt");
             page.reload_status();
         },
         false, std::nullopt},
        {"another repository is selected", "a.txt",
         [&other](TestRepo&, GitPage& page) { page.select_repository(other.root()); }, true,
         std::nullopt},
    };
    // One page goes through the cases in turn, each opening its file first.
    TestRepo repo;
    repo.write("a.txt", "one\ntwo\n");
    repo.write("b.txt", "three\n");
    repo.commit_all("base");
    repo.write("a.txt", "one\nTWO\n");
    repo.write("b.txt", "four\n");
    repo.write("new.txt", "untracked\n");
    GitPage& page = make_page(repo.root());
    show(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        page.open_file(c.opened);
        pump();
        ASSERT_NE(view(), nullptr);
        QPointer<editor::EditorWidget> old_view = view();
        QPointer<editor::Editor> old_editor = old_view->editor();
        old_view->focus_text();
        queue_view_work();

        c.replace(repo, page);
        if (c.at_once) {
            EXPECT_FALSE(old_view->isVisible()) << "the view goes with its editor, first";
            EXPECT_FALSE(old_view->text_element()->hasFocus());
        }
        run_turns();

        EXPECT_TRUE(old_view.isNull());
        EXPECT_TRUE(old_editor.isNull());
        expect_view_matches_page(page);
        if (c.shown_after) {
            ASSERT_NE(view(), nullptr);
            EXPECT_EQ(view()->editor()->text().to_string(), *c.shown_after);
        } else {
            EXPECT_EQ(view(), nullptr);
        }
    }
}

// "Abort rebase" in the Changes header with the conflicted file open: the file leaves the
// status, its editor goes, and its view with it, while paints keep coming.
TEST_F(EditorLifetimeTest, AbortingARebaseFromTheHeaderWithTheConflictedFileOpen) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo);
    repo.git_raw({"rebase", "main"});
    ASSERT_TRUE(repo.exists(".git/rebase-merge"));
    GitPage& page = make_page(repo.root());
    show(page);
    page.open_file("f.txt", true);
    pump();
    ASSERT_NE(view(), nullptr);
    QPointer<editor::EditorWidget> old_view = view();
    old_view->focus_text();
    queue_view_work();

    auto* abort = find<kit::Button>("abort-rebase-button");
    ASSERT_TRUE(abort && abort->isVisible());
    QTest::mouseClick(abort, Qt::LeftButton);
    run_turns();
    // Should the abort ask first, the answer is yes.
    if (auto* dialog = root_->top_dialog()) {
        QTest::mouseClick(dialog->findChild<kit::Button*>(QStringLiteral("dialog-confirm")),
                          Qt::LeftButton);
        run_turns();
    }

    EXPECT_FALSE(repo.exists(".git/rebase-merge"));
    EXPECT_EQ(repo.read("f.txt"), "topic change\n");
    EXPECT_FALSE(abort->isVisible());
    EXPECT_TRUE(old_view.isNull());
    expect_view_matches_page(page);
    EXPECT_TRUE(find<QWidget>("git-no-file-selected")->isVisible());
}

// Rows are opened while another program makes files appear and vanish in the work tree, with
// the page's real loop and pool. Nothing here is timed: the run lasts a few seconds of churn.
TEST_F(EditorLifetimeTest, OpeningRowsWhileFilesComeAndGoOnDisk) {
    TestRepo repo;
    for (int i = 0; i < 40; ++i)
        repo.write("src/file" + std::to_string(i) + ".c", "int f" + std::to_string(i) + ";\n");
    repo.commit_all("base");
    for (int i = 0; i < 40; i += 2)
        repo.write("src/file" + std::to_string(i) + ".c", "int g" + std::to_string(i) + ";\n");

    fw::QtExecutor real;
    {
        fw::ScopedExecutor scope(real);
        GitPage& page = make_page(repo.root());
        show(page);

        std::atomic<bool> stop = false;
        std::thread churn([&stop, dir = std::filesystem::path(repo.root()) / "churn"] {
            std::mt19937 random(44);
            std::uniform_int_distribution<int> pause_ms(5, 60);
            while (!stop) {
                std::error_code ec;
                std::filesystem::create_directories(dir, ec);
                for (int n = 0; n < 60; ++n)
                    git::testing::write_file(dir / ("f" + std::to_string(n) + ".txt"),
                                             std::to_string(n) + "\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
                std::filesystem::remove_all(dir, ec);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
            }
        });

        // The wheel scrolls the list and rows are clicked, at random, until the time is up.
        std::mt19937 random(7);
        auto* rows = widget_->sidebar()->file_list();
        QWidget* viewport = rows->viewport();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        int opened = 0;
        while (std::chrono::steady_clock::now() < end) {
            const QPoint at(
                viewport->width() / 3,
                std::uniform_int_distribution<int>(0, std::max(viewport->height() - 1, 0))(random));
            const int notches = std::uniform_int_distribution<int>(-2, 2)(random);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            if (rows->row_at(at)) {
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                ++opened;
            }
            queue_view_work();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        }
        stop = true;
        churn.join();
        std::filesystem::remove_all(std::filesystem::path(repo.root()) / "churn");
        EXPECT_GT(opened, 0);

        // Once the disk is still, the page and its view agree again.
        page.reload_status();
        for (int i = 0; i < 1000 && (i < 3 || page.refreshing() || page.file_loading()); ++i) {
            real.wait_for_blocking_jobs();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        expect_view_matches_page(page);
        for (const auto& entry : page.status_entries())
            EXPECT_EQ(entry.path.rfind("churn/", 0), std::string::npos);

        root_.reset();
        page_.reset();
        real.wait_for_blocking_jobs();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace nubex::workspace::git_page
