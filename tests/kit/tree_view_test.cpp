// The tree view offscreen, driven by real clicks and keys.

#include "kit/tree_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nubex::kit;

namespace {

TreeItem folder(std::string id, std::vector<TreeItem> children, bool expanded = false) {
    TreeItem item;
    item.label = id.substr(id.rfind('/') + 1);
    item.id = std::move(id);
    item.children = std::move(children);
    item.expanded = expanded;
    return item;
}

TreeItem file(std::string id) {
    return folder(std::move(id), {});
}

// docs/ (closed) with guide.md; src/ (open) with a deep folder and files; README.md.
std::vector<TreeItem> project() {
    std::vector<TreeItem> deep;
    for (int i = 0; i < 60; ++i)
        deep.push_back(file("src/deep/f" + std::to_string(100 + i) + ".rs"));
    return {folder("docs", {file("docs/guide.md")}),
            folder("src", {folder("src/deep", std::move(deep)), file("src/lib.rs")}, true),
            file("README.md")};
}

struct Fixture {
    Fixture() {
        view.resize(300, 200);
        view.set_items(project());
        view.show();
        QApplication::setActiveWindow(&view);
        QApplication::processEvents();
    }
    QPoint centre(const std::string& id) { return view.row_rect(id).center(); }
    void click(const std::string& id) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(id));
    }
    TreeView view;
};

TEST(TreeView, AFolderClickOnlyOpensOrClosesItWhenFoldersToggle) {
    Fixture f;
    QSignalSpy activated(&f.view, &TreeView::activated);
    f.click("src/lib.rs");
    ASSERT_EQ(f.view.selected_id(), "src/lib.rs");
    EXPECT_EQ(activated.count(), 1);

    // By default a folder click selects and activates the folder; its chevron toggles it.
    f.click("docs");
    EXPECT_EQ(f.view.selected_id(), "docs");
    EXPECT_FALSE(f.view.is_expanded("docs"));

    f.view.set_folder_click_toggles(true);
    f.click("src/lib.rs");
    activated.clear();
    f.click("docs");
    EXPECT_TRUE(f.view.is_expanded("docs"));
    EXPECT_EQ(f.view.selected_id(), "src/lib.rs");
    EXPECT_EQ(activated.count(), 0);
    // Each press of a double click toggles once: the folder ends as it was.
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.centre("src"));
    EXPECT_TRUE(f.view.is_expanded("src"));
    EXPECT_EQ(f.view.selected_id(), "src/lib.rs");
    // The keys still move over folders and open them.
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_Up);
    EXPECT_EQ(f.view.selected_id(), "src/deep");
    QTest::keyClick(&f.view, Qt::Key_Right);
    EXPECT_TRUE(f.view.is_expanded("src/deep"));
}

TEST(TreeView, RevealingAnItemOpensItsParentsAndScrollsItIntoView) {
    Fixture f;
    QSignalSpy changed(&f.view, &TreeView::selection_changed);
    EXPECT_FALSE(f.view.reveal_item("nowhere"));
    ASSERT_TRUE(f.view.reveal_item("src/deep/f150.rs"));
    EXPECT_TRUE(f.view.is_expanded("src/deep"));
    EXPECT_EQ(f.view.selected_id(), "src/deep/f150.rs");
    EXPECT_EQ(changed.count(), 1);
    const QRect row = f.view.row_rect("src/deep/f150.rs");
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), f.view.viewport()->height());
    EXPECT_GT(f.view.verticalScrollBar()->value(), 0);
}

TEST(TreeView, ASilentSelectionMayWaitInAClosedFolder) {
    Fixture f;
    QSignalSpy changed(&f.view, &TreeView::selection_changed);
    f.view.set_selected_id("docs/guide.md");
    EXPECT_EQ(f.view.selected_id(), "docs/guide.md");
    EXPECT_TRUE(f.view.row_rect("docs/guide.md").isEmpty());
    f.view.set_folder_click_toggles(true);
    f.click("docs");
    EXPECT_FALSE(f.view.row_rect("docs/guide.md").isEmpty());
    EXPECT_EQ(f.view.selected_id(), "docs/guide.md");
    EXPECT_EQ(changed.count(), 0);
    f.view.set_selected_id(std::nullopt);
    EXPECT_FALSE(f.view.selected_id());
}

} // namespace
