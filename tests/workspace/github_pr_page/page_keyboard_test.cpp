// The pull-request page without the mouse: Tab and Shift+Tab through the page, the arrows in
// the file tree, and the merge popover, with the program's own key bindings, offscreen.

#include <QApplication>
#include <QTest>

#include "changes_test_support.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "kit/popover.h"
#include "kit/text_input.h"
#include "kit/tree_view.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/changes/changes_tab_widget.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/shortcuts/shortcuts.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

// The name of the focus widget, or of the input whose editor has the focus.
QString focus_id() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return QStringLiteral("<none>");
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<kit::TextInput*>(w)) return w->objectName();
    }
    return focus->objectName();
}

class PageKeyboardTest : public PrWidgetFixtureOn<ChangesFixture> {
  protected:
    void SetUp() override {
        PrWidgetFixtureOn::SetUp();
        shortcuts::register_key_bindings(stores_, keymap_);
        dispatcher_ = std::make_unique<fw::KeyDispatcher>(keymap_);
        dispatcher_->install();
    }
    void TearDown() override {
        PrWidgetFixtureOn::TearDown();
        dispatcher_.reset();
    }

    void show_page(bool changes) {
        PrOpenTarget target;
        target.open_files = changes;
        open(*page_, 42, target);
        settle();
    }
    kit::TreeView* tree() const { return widget_->changes_tab()->file_tree(); }
    template <typename T = QWidget> T* shown(const QString& id) const {
        for (T* w : root_->findChildren<T*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    // The stops Tab (or Shift+Tab) visits from the focus widget until it comes back to it.
    QStringList tab_cycle(bool forward, int limit = 200) {
        QWidget* start = QApplication::focusWidget();
        QStringList seen;
        for (int i = 0; i < limit; ++i) {
            press(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            if (QApplication::focusWidget() == start) return seen;
            seen << focus_id();
        }
        ADD_FAILURE() << "Tab never came back: " << seen.join(QStringLiteral(", ")).toStdString();
        return seen;
    }

    fw::Keymap keymap_;
    std::unique_ptr<fw::KeyDispatcher> dispatcher_;
};

TEST_F(PageKeyboardTest, TabGoesThroughTheChangesTabInReadingOrderAndOnOutOfTheDiff) {
    serve_files({{"src/a.txt"}, {"src/b.txt"}});
    serve_pair("src/a.txt", "one\ntwo\n", "one\nTWO\n");
    serve_pair("src/b.txt", "x\n", "y\n");
    show_page(true);
    ASSERT_EQ(page_->changes().selected_file()->path, "src/a.txt");
    tree()->setFocus();

    const QStringList forward = tab_cycle(true);
    // The read-only diff takes one Tab and hands the next one on.
    ASSERT_EQ(forward.count(QStringLiteral("editor-content")), 1)
        << forward.join(' ').toStdString();
    const QStringList in_order{QStringLiteral("pr-back"),
                               QStringLiteral("pr-merge-button"),
                               QStringLiteral("pr-review-button"),
                               QStringLiteral("pr-actions-menu"),
                               QStringLiteral("pr-details-tab-overview"),
                               QStringLiteral("github-pr-commit-select"),
                               QStringLiteral("github-pr-file-search")};
    qsizetype last = -1;
    for (const QString& id : in_order) {
        const qsizetype at = forward.indexOf(id);
        EXPECT_GT(at, last) << id.toStdString() << " in " << forward.join(' ').toStdString();
        last = std::max(last, at);
    }
    // After the tree: the diff pane's header, then the diff, then round to the page's header.
    EXPECT_GT(forward.indexOf(QStringLiteral("editor-content")), 0);
    EXPECT_LT(forward.indexOf(QStringLiteral("editor-content")),
              forward.indexOf(QStringLiteral("pr-back")));

    // Shift+Tab visits the same stops the other way round.
    const QStringList backward = tab_cycle(false);
    QStringList reversed(forward.rbegin(), forward.rend());
    EXPECT_EQ(backward, reversed);
}

// With review comments on the file, Tab goes from the file tree through the diff header's
// previous and next comment buttons to the diff, and Shift+Tab back.
TEST_F(PageKeyboardTest, TabReachesTheDiffHeadersCommentButtons) {
    serve_files({{"src/a.txt"}});
    serve_pair("src/a.txt", "one\ntwo\n", "one\nTWO\n");
    serve_comments({{1, "src/a.txt", 2}});
    show_page(true);
    ASSERT_TRUE(shown(QStringLiteral("pr-review-comment-next")));
    ASSERT_TRUE(shown(QStringLiteral("pr-review-comment-next"))->isEnabled());
    tree()->setFocus();
    const QStringList forward = tab_cycle(true);
    const auto at = [&](const char* id) { return forward.indexOf(QString::fromLatin1(id)); };
    EXPECT_GE(at("pr-review-comment-prev"), 0) << forward.join(' ').toStdString();
    EXPECT_EQ(at("pr-review-comment-next"), at("pr-review-comment-prev") + 1)
        << forward.join(' ').toStdString();
    EXPECT_LT(at("pr-review-comment-next"), at("editor-content")) << forward.join(' ').toStdString();
}

// The diff's layout key answers wherever the focus is on the Changes tab's page, its header
// included, not only inside the tab's body.
TEST_F(PageKeyboardTest, TheDiffLayoutKeyAnswersFromThePagesHeader) {
    serve_files({{"a.txt"}});
    serve_pair("a.txt", "one\ntwo\n", "one\nTWO\n");
    show_page(true);
    // The workspace's key context of the Changes tab's route.
    fw::set_key_context(root_.get(),
                        shortcuts::key_context_for_route("/github/acme/web/pull/42/changes", stores_));
    ASSERT_TRUE(page_->changes().split_applicable());
    auto* back = shown(QStringLiteral("pr-back"));
    ASSERT_NE(back, nullptr);
    back->setFocus();
    const bool split = page_->split_diff_view();
    press(Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_NE(page_->split_diff_view(), split);
    press(Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(page_->split_diff_view(), split);
}

TEST_F(PageKeyboardTest, TheArrowsWalkEveryRowOfA3000FileTreeAcrossItsFolders) {
    // 10 folders of 10 subfolders of 30 files: 3 000 files, every folder open.
    std::vector<FileSpec> files;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 30; ++c)
                files.push_back({"d" + std::to_string(a) + "/s" + std::to_string(b) + "/f" +
                                 std::to_string(10 + c) + ".txt"});
    serve_files(files);
    show_page(true);
    auto& changes = page_->changes();
    ASSERT_TRUE(changes.selected_file());
    ASSERT_EQ(changes.selected_file()->path, "d0/s0/f10.txt");
    std::vector<std::string> rows;
    for (const auto& row : tree()->rows())
        rows.push_back(row.item->id);
    ASSERT_EQ(rows.size(), 3000u + 100 + 10);
    ASSERT_EQ(rows[2], "d0/s0/f10.txt");
    tree()->setFocus();

    // Down from the open file over the end of its folder, a subfolder's row, and on.
    std::string open_file = "d0/s0/f10.txt";
    for (std::size_t i = 3; i < 70; ++i) {
        press(Qt::Key_Down);
        ASSERT_EQ(tree()->selected_id(), rows[i]) << i;
        // A file row opens its file; a folder row leaves the open file as it was.
        if (rows[i].ends_with(".txt")) open_file = rows[i];
        ASSERT_EQ(changes.selected_file()->path, open_file) << rows[i];
        ASSERT_TRUE(tree()->viewport()->rect().contains(tree()->row_rect(rows[i])));
    }
    // Up from the first file of a folder reaches the folder's row and the last file before it.
    ASSERT_EQ(rows[32], "d0/s1");
    for (std::size_t i = 68; i >= 31; --i) {
        press(Qt::Key_Up);
        ASSERT_EQ(tree()->selected_id(), rows[i]) << i;
    }
    // The ends of the tree, and Left and Right over folders.
    press(Qt::Key_End);
    EXPECT_EQ(tree()->selected_id(), rows.back());
    EXPECT_EQ(changes.selected_file()->path, rows.back());
    const std::vector<std::pair<Qt::Key, std::string>> steps = {
        {Qt::Key_Left, "d9/s9"},  {Qt::Key_Left, "d9/s9"},          {Qt::Key_Up, "d9/s8/f39.txt"},
        {Qt::Key_Left, "d9/s8"},  {Qt::Key_Left, "d9/s8"},          {Qt::Key_Left, "d9"},
        {Qt::Key_Right, "d9/s0"}, {Qt::Key_Right, "d9/s0/f10.txt"}, {Qt::Key_Home, "d0"}};
    for (const auto& [key, id] : steps) {
        press(key);
        EXPECT_EQ(tree()->selected_id(), id);
    }
    EXPECT_FALSE(tree()->is_expanded("d9/s9"));
    EXPECT_FALSE(tree()->is_expanded("d9/s8"));
    EXPECT_EQ(changes.selected_file()->path, "d9/s0/f10.txt");
    EXPECT_TRUE(tree()->hasFocus());
}

TEST_F(PageKeyboardTest, TheMergePopoverTakesTheKeysAndGivesTheFocusBackToMerge) {
    show_page(false);
    auto* merge = shown(QStringLiteral("pr-merge-button"));
    ASSERT_NE(merge, nullptr);
    auto& m = page_->overview().merge();
    for (const Qt::Key close : {Qt::Key_Escape, Qt::Key_Space}) {
        SCOPED_TRACE(close == Qt::Key_Escape ? "escape" : "cancel");
        merge->setFocus();
        press(Qt::Key_Space);
        ASSERT_TRUE(m.popover_open());
        ASSERT_TRUE(m.readiness());
        auto* popover = shown<kit::Popover>(QStringLiteral("pr-merge-popover"));
        ASSERT_NE(popover, nullptr);

        // The focus starts in the commit title, or on the popover itself while the chosen
        // method (rebase) has no commit fields; Tab goes in among its controls.
        if (QApplication::focusWidget() == popover) press(Qt::Key_Tab);
        // Tab stays inside: it visits each control once and comes round again.
        const QStringList cycle = tab_cycle(true);
        EXPECT_EQ(cycle.count(QStringLiteral("pr-merge-cancel")), 1)
            << cycle.join(' ').toStdString();
        for (const QString& id : cycle) {
            QWidget* w = shown(id);
            EXPECT_TRUE(w && popover->isAncestorOf(w)) << id.toStdString();
        }
        // The methods are one stop at the checked one; the arrows choose another.
        const auto method = m.merge_method();
        while (!focus_id().startsWith(QStringLiteral("pr-merge-method-")))
            press(Qt::Key_Tab);
        press(Qt::Key_Down);
        EXPECT_NE(m.merge_method(), method);
        EXPECT_TRUE(focus_id().startsWith(QStringLiteral("pr-merge-method-")));

        if (close == Qt::Key_Escape) {
            press(Qt::Key_Escape);
        } else {
            while (focus_id() != QStringLiteral("pr-merge-cancel"))
                press(Qt::Key_Tab);
            press(Qt::Key_Space);
        }
        EXPECT_FALSE(m.popover_open());
        EXPECT_FALSE(popover->isVisible());
        EXPECT_EQ(focus_id(), QStringLiteral("pr-merge-button"));
    }
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
