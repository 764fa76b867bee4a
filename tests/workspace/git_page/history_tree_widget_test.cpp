// The history sidebar offscreen, driven with real mouse and key events, and its screenshot.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <set>

#include "editor/editor.h"
#include "framework/keymap.h"
#include "git_page_test_support.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/tree_view.h"
#include "ui/assets.h"
#include "workspace/git_page/git_page_widget.h"
#include "workspace/git_page/history_tree_widget.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

class HistoryWidgetTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        repo_.write("README.md", "# Title\n");
        repo_.write("src/main.cpp", "int main() {}\n");
        first_ = repo_.commit_all("Add the project");
        repo_.git({"checkout", "-q", "-b", "feature"});
        repo_.write("src/main.cpp", "int main() { return 0; }\n");
        repo_.write("docs/guide.md", "guide\n");
        second_ = repo_.commit_all("Return from main and write a guide");
        repo_.git({"checkout", "-q", "main"});
        repo_.git({"merge", "-q", "--no-ff", "-m", "Merge the feature", "feature"});
        make_page(repo_.root());
        static const ui::EmbeddedAssets assets;
        kit::set_asset_source(&assets);
        root_ = std::make_unique<kit::Root>();
        root_->set_view(new GitPageWidget(*page_, stores_, keymap_));
        root_->resize(1200, 800);
        root_->show();
        QApplication::setActiveWindow(root_.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
        pump();
    }
    void TearDown() override {
        root_.reset();
        PageTest::TearDown();
    }
    void pump() {
        for (int i = 0; i < 3; ++i) {
            settle();
            QCoreApplication::processEvents();
        }
    }
    kit::TreeView* tree() const { return root_->findChild<kit::TreeView*>(QStringLiteral("git-history-tree")); }

    TestRepo repo_;
    std::string first_, second_;
    fw::Keymap keymap_;
    std::unique_ptr<kit::Root> root_;
};

TEST_F(HistoryWidgetTest, ChevronsLoadFilesAndTheKeysOpenACommitsFile) {
    auto* toggle = root_->findChild<kit::Button*>(QStringLiteral("sidebar-mode-toggle-button"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    pump();
    ASSERT_TRUE(tree() && tree()->isVisible());
    ASSERT_EQ(tree()->rows().size(), 3u);
    EXPECT_TRUE(tree()->hasFocus());
    // The history arrived after the switch: nothing is selected until the user moves.
    EXPECT_FALSE(tree()->selected_id());

    // The second commit's chevron: its files load and show under it.
    const QRect row = tree()->row_rect(HISTORY_COMMIT_PREFIX + second_);
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(12 + 7, row.center().y()));
    pump();
    ASSERT_EQ(tree()->rows().size(), 5u);
    EXPECT_EQ(tree()->rows()[2].item->label, "docs/guide.md");
    EXPECT_EQ(tree()->rows()[3].item->label, "src/main.cpp");

    // Down onto the first file row opens that file of the commit.
    QTest::keyClick(tree(), Qt::Key_Down);
    pump();
    ASSERT_TRUE(page_->history_file());
    EXPECT_EQ(*page_->history_file(), (HistoryFile{second_, "docs/guide.md"}));

    // Down and Up cross from a commit's last file to the next commit's row and back.
    QTest::keyClick(tree(), Qt::Key_Down);
    QTest::keyClick(tree(), Qt::Key_Down);
    pump();
    EXPECT_EQ(tree()->selected_id(), tree()->rows()[4].item->id);
    QTest::keyClick(tree(), Qt::Key_Up);
    pump();
    EXPECT_EQ(*page_->history_file(), (HistoryFile{second_, "src/main.cpp"}));
    QTest::keyClick(tree(), Qt::Key_Up);
    pump();

    // Left goes back to the commit row, Left again collapses it.
    QTest::keyClick(tree(), Qt::Key_Left);
    QTest::keyClick(tree(), Qt::Key_Left);
    pump();
    EXPECT_EQ(tree()->rows().size(), 3u);
    EXPECT_FALSE(page_->history_tree().is_expanded(second_));

    // Right on the oldest commit expands it and loads its files.
    QTest::keyClick(tree(), Qt::Key_Down);
    QTest::keyClick(tree(), Qt::Key_Right);
    pump();
    EXPECT_EQ(tree()->rows()[3].item->label, "README.md");

    QDir dir(QStringLiteral(NUBEX_GIT_PAGE_ARTIFACTS_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString file = dir.filePath(QStringLiteral("git_page_history.png"));
    ASSERT_TRUE(root_->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

// One click on a commit's file over unsaved edits asks about them once, though it both selects
// and activates the row.
// A commit's renamed file is drawn as its two paths with an arrow between; a file whose name
// holds "->" is drawn as one path, shaped apart so that the font makes no arrow of it.
TEST_F(HistoryWidgetTest, ARenamedFileAndAFileNamedLikeARenameReadApart) {
    repo_.git({"mv", "README.md", "READ.md"});
    repo_.write("x -> y.txt", "x\n");
    const std::string third = repo_.commit_all("Rename the readme, add an oddly named file");
    page_->reload_status();
    auto* toggle = root_->findChild<kit::Button*>(QStringLiteral("sidebar-mode-toggle-button"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    pump();
    const QRect row = tree()->row_rect(HISTORY_COMMIT_PREFIX + third);
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(12 + 7, row.center().y()));
    pump();
    auto* history = root_->findChild<HistoryTreeWidget*>();
    ASSERT_NE(history, nullptr);
    const auto renamed = history->file_row_labels("history-file:" + third + ":0");
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(renamed[0].name, QStringLiteral("README.md"));
    EXPECT_TRUE(renamed[0].struck);
    EXPECT_EQ(renamed[1].name, QStringLiteral("READ.md"));
    const auto named = history->file_row_labels("history-file:" + third + ":1");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name.toStdString(), "x -\u200C> y.txt");
}

TEST_F(HistoryWidgetTest, AClickOnACommitsFileOverUnsavedEditsAsksOnce) {
    repo_.write("README.md", "# Title, edited\n");
    page_->reload_status();
    pump();
    page_->open_file("README.md");
    pump();
    ASSERT_TRUE(page_->editor() && page_->editor()->text_editor());
    page_->editor()->text_editor()->replace_text_in_range(std::nullopt, "typed ");
    ASSERT_TRUE(page_->editor()->is_dirty());
    page_->set_sidebar_mode(true);
    pump();
    page_->set_history_commit_expanded(second_, true);
    pump();
    const QRect file_row = tree()->row_rect("history-file:" + second_ + ":0");
    ASSERT_FALSE(file_row.isEmpty());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, file_row.center());
    pump();
    ASSERT_EQ(unsaved_.size(), 1u);
    unsaved_[0].answer(UnsavedChoice::Discard);
    pump();
    EXPECT_EQ(unsaved_.size(), 1u);
    EXPECT_EQ(page_->history_file(), (HistoryFile{second_, "docs/guide.md"}));
}

TEST_F(HistoryWidgetTest, WhileTheHistoryLoadsTheKitsSpinnerTurnsBesideLoadingHistory) {
    page_->set_sidebar_mode(true);
    // The view follows the page; the history itself is still being read on the pool.
    executor_.run_one_turn();
    QCoreApplication::processEvents();
    auto* loading = root_->findChild<QWidget*>(QStringLiteral("git-history-loading-container"));
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());
    auto* content = loading->findChild<QWidget*>(QStringLiteral("git-history-loading-content"));
    ASSERT_NE(content, nullptr);
    auto* spinner = content->findChild<kit::Spinner*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    auto* text = content->findChild<kit::Label*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Loading history..."));
    EXPECT_FALSE(tree()->isVisible());
    pump();
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(tree()->isVisible());
}

// What a commit row cuts to fit shows whole as a tooltip: a branch label over its chip, the
// summary and the author over either of them; a row that cuts nothing shows none.
TEST_F(HistoryWidgetTest, WhatACommitRowCutsShowsWholeAsATooltip) {
    const std::string long_name = "origin/maintenance/a-release-line-with-a-name-far-too-long-for-its-chip";
    repo_.git({"update-ref", "refs/remotes/" + long_name, second_});
    repo_.git({"update-ref", "refs/remotes/origin/m", second_});
    const std::string long_author = "Bartholomew Maximilian Featherstonehaugh-Cholmondeley";
    repo_.write("notes.txt", "notes\n");
    repo_.git({"add", "notes.txt"});
    repo_.git({"-c", "user.name=" + long_author, "commit", "-q", "-m", "Note who wrote what"});
    const std::string noted = repo_.head();
    auto* toggle = root_->findChild<kit::Button*>(QStringLiteral("sidebar-mode-toggle-button"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    pump();
    ASSERT_TRUE(tree() && tree()->isVisible());

    // Along a row, from the chevron to the author: the tooltips that show.
    auto* history = root_->findChild<HistoryTreeWidget*>(QStringLiteral("git-history-tree-container"));
    ASSERT_NE(history, nullptr);
    const auto tips_along = [&](const std::string& commit) {
        const QRect row = tree()->row_rect(HISTORY_COMMIT_PREFIX + commit);
        EXPECT_FALSE(row.isEmpty());
        std::set<std::string> tips;
        for (int x = 0; x < tree()->viewport()->width(); x += 3) {
            const QString tip = history->tooltip_at(QPoint(x, row.center().y()));
            if (!tip.isEmpty()) tips.insert(tip.toStdString());
        }
        return tips;
    };
    struct Case {
        const char* name;
        std::string commit;
        std::set<std::string> tips;
    };
    const Case cases[] = {
        // The long label's chip leaves the summary too little room.
        {"a label cut to its chip", second_,
         {long_name, "Return from main and write a guide\nTest User"}},
        {"an author cut to a third of the row", noted, {"Note who wrote what\n" + long_author}},
        {"nothing cut", first_, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tips_along(c.commit), c.tips);
    }
    // The tree shows it when the pointer rests there.
    QWidget* viewport = tree()->viewport();
    const QRect row = tree()->row_rect(HISTORY_COMMIT_PREFIX + noted);
    const QPoint at(row.right() - 20, row.center().y());
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Note who wrote what\n" + long_author);
    QToolTip::hideText();
}

} // namespace
} // namespace nubex::workspace::git_page
