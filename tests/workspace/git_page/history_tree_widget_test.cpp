// The history sidebar offscreen, driven with real mouse and key events, and its screenshot.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <set>

#include "framework/keymap.h"
#include "git_page_test_support.h"
#include "kit/button.h"
#include "kit/root.h"
#include "kit/tree_view.h"
#include "ui/assets.h"
#include "workspace/git_page/git_page_widget.h"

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

TEST_F(HistoryWidgetTest, ABranchLabelCutToFitItsChipShowsWholeAsATooltip) {
    const std::string long_name = "origin/maintenance/a-release-line-with-a-name-far-too-long-for-its-chip";
    repo_.git({"update-ref", "refs/remotes/" + long_name, "HEAD"});
    repo_.git({"update-ref", "refs/remotes/origin/m", "HEAD"});
    auto* toggle = root_->findChild<kit::Button*>(QStringLiteral("sidebar-mode-toggle-button"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    pump();
    ASSERT_TRUE(tree() && tree()->isVisible());
    const QRect row = tree()->row_rect(HISTORY_COMMIT_PREFIX + repo_.head());
    ASSERT_FALSE(row.isEmpty());

    // Along the row, from the chevron to the author: the tooltips that show.
    QWidget* viewport = tree()->viewport();
    std::set<std::string> tips;
    for (int x = 0; x < viewport->width(); x += 3) {
        const QPoint at(x, row.center().y());
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        if (QToolTip::isVisible()) tips.insert(QToolTip::text().toStdString());
        QToolTip::hideText();
    }
    // The long name was cut and shows whole; the labels that fit and the summary show none.
    EXPECT_EQ(tips, std::set<std::string>{long_name});
}

} // namespace
} // namespace nubex::workspace::git_page
