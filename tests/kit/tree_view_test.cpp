// The tree view offscreen, driven by real clicks and keys.

#include "kit/tree_view.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Where the keyboard is shows while the tree has the focus (Tab entering it, say): around the
// selected row, or around the view while no row is selected, and goes when the focus leaves.
TEST(TreeView, TheKeyboardsPlaceShowsWhileTheTreeHasTheFocus) {
    QWidget window;
    window.resize(300, 260);
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    auto* tree = new TreeView(&window);
    tree->setGeometry(0, 40, 300, 200);
    tree->set_items(project());
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "a row selected" : "no row selected");
        if (selected) tree->set_selected_id(std::string("src/lib.rs"));
        before->setFocus();
        QApplication::processEvents();
        const QImage away = tree->viewport()->grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_TRUE(tree->hasFocus());
        const QImage focused = tree->viewport()->grab().toImage();
        EXPECT_NE(focused, away);
        before->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(tree->viewport()->grab().toImage(), away);
    }
}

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

std::vector<std::string> visible_ids(const TreeView& tree) {
    std::vector<std::string> out;
    for (const auto& row : tree.rows()) out.push_back(row.item->id);
    return out;
}

TreeItem lazy(std::string id) {
    TreeItem item;
    item.label = id.substr(id.rfind('/') + 1);
    item.id = std::move(id);
    item.lazy_children = true;
    return item;
}

TreeItem leaf(std::string id) {
    TreeItem item;
    item.label = id.substr(id.rfind('/') + 1);
    item.id = std::move(id);
    return item;
}

// A tree whose folders hand their children over only when they are first expanded.
class LazyTree : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.resize(300, 200);
        tree_.set_children_provider([this](const TreeItem& item) {
            asked_.push_back(item.id);
            if (item.id == "a") return std::vector<TreeItem>{lazy("a/b"), leaf("a/x.txt")};
            if (item.id == "a/b") return std::vector<TreeItem>{leaf("a/b/c.txt")};
            return std::vector<TreeItem>{};
        });
        tree_.set_items({lazy("a"), lazy("empty"), leaf("z.txt")});
    }

    TreeView tree_;
    std::vector<std::string> asked_;
};

TEST_F(LazyTree, AFolderAsksForItsChildrenOnceWhenFirstExpanded) {
    EXPECT_EQ(visible_ids(tree_), (std::vector<std::string>{"a", "empty", "z.txt"}));
    QSignalSpy expanded(&tree_, &TreeView::expansion_changed);
    ASSERT_TRUE(tree_.select_item("a"));
    QTest::keyClick(&tree_, Qt::Key_Right);
    EXPECT_EQ(visible_ids(tree_), (std::vector<std::string>{"a", "a/b", "a/x.txt", "empty", "z.txt"}));
    EXPECT_EQ(expanded.count(), 1);
    QTest::keyClick(&tree_, Qt::Key_Left);
    QTest::keyClick(&tree_, Qt::Key_Right);
    EXPECT_EQ(asked_, (std::vector<std::string>{"a"}));

    // A lazy folder that turns out empty stays collapsed and is a leaf from then on.
    ASSERT_TRUE(tree_.select_item("empty"));
    QTest::keyClick(&tree_, Qt::Key_Right);
    EXPECT_EQ(visible_ids(tree_).size(), 5u);
    EXPECT_FALSE(has_children(tree_.items()[1]));
}

TEST_F(LazyTree, RevealingARowExpandsItsFoldersAndSelectsIt) {
    QSignalSpy selected(&tree_, &TreeView::selection_changed);
    EXPECT_TRUE(tree_.reveal_item({"a", "a/b"}, "a/b/c.txt"));
    EXPECT_EQ(tree_.selected_id(), "a/b/c.txt");
    EXPECT_EQ(visible_ids(tree_), (std::vector<std::string>{"a", "a/b", "a/b/c.txt", "a/x.txt", "empty", "z.txt"}));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(tree_.reveal_item({"nope"}, "nope/x"));
    EXPECT_EQ(tree_.selected_id(), "a/b/c.txt");

    EXPECT_TRUE(tree_.set_item_expanded("a", false));
    EXPECT_EQ(visible_ids(tree_), (std::vector<std::string>{"a", "empty", "z.txt"}));
    EXPECT_FALSE(tree_.set_item_expanded("z.txt", true));
}

} // namespace

namespace {

// 3 000 files in 30 open folders of 10 open subfolders each, and a closed folder at the end.
std::vector<TreeItem> big_project() {
    std::vector<TreeItem> top;
    for (int a = 0; a < 30; ++a) {
        const std::string top_id = "d" + std::to_string(a);
        std::vector<TreeItem> subs;
        for (int b = 0; b < 10; ++b) {
            const std::string sub_id = top_id + "/s" + std::to_string(b);
            std::vector<TreeItem> files;
            for (int c = 0; c < 10; ++c) files.push_back(file(sub_id + "/f" + std::to_string(c)));
            subs.push_back(folder(sub_id, std::move(files), true));
        }
        top.push_back(folder(top_id, std::move(subs), true));
    }
    top.push_back(folder("zz", {file("zz/last")}));
    return top;
}

} // namespace

TEST(TreeView, UpAndDownWalkEveryVisibleRowOfABigTreeAcrossFolders) {
    TreeView view;
    view.resize(300, 400);
    view.set_items(big_project());
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    const std::vector<std::string> rows = visible_ids(view);
    ASSERT_EQ(rows.size(), 30u * (1 + 10 * (1 + 10)) + 1);

    // Down from nothing selected starts at the top; each Down is the next row, folder rows
    // included, and the selected row is always in view.
    std::vector<std::string> down;
    for (std::size_t i = 0; i < rows.size() + 1; ++i) {
        QTest::keyClick(&view, Qt::Key_Down);
        down.push_back(*view.selected_id());
        const QRect row = view.row_rect(*view.selected_id());
        ASSERT_TRUE(view.viewport()->rect().contains(row)) << *view.selected_id();
    }
    std::vector<std::string> expected = rows;
    expected.push_back(rows.back()); // Down on the last row stays there
    EXPECT_EQ(down, expected);

    std::vector<std::string> up;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        QTest::keyClick(&view, Qt::Key_Up);
        up.push_back(*view.selected_id());
    }
    EXPECT_EQ(up, std::vector<std::string>(rows.rbegin() + 1, rows.rend()));

    // Left from a file goes to its folder, then closes it; Right opens it, then enters it.
    ASSERT_TRUE(view.select_item("d7/s3/f0"));
    const std::vector<std::pair<Qt::Key, std::string>> steps = {
        {Qt::Key_Left, "d7/s3"},  {Qt::Key_Left, "d7/s3"},   {Qt::Key_Left, "d7"},
        {Qt::Key_Right, "d7/s0"}, {Qt::Key_Down, "d7/s0/f0"}, {Qt::Key_End, "zz"},
        {Qt::Key_Right, "zz"},    {Qt::Key_Right, "zz/last"}, {Qt::Key_Right, "zz/last"}};
    for (const auto& [key, id] : steps) {
        QTest::keyClick(&view, key);
        EXPECT_EQ(view.selected_id(), id);
    }
    EXPECT_FALSE(view.is_expanded("d7/s3"));
    EXPECT_TRUE(view.is_expanded("zz"));
    EXPECT_EQ(visible_ids(view).size(), rows.size() - 10 + 1);
}
