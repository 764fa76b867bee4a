// Selecting with the mouse across blocks copies the text as the user sees it.

#include "core/utf8.h"
#include "framework/fake_platform.h"
#include "view_test_support.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

using namespace test;
using Kind = MarkdownItem::Kind;

// One body with a paragraph, a list, a bare address, a table, a code block and a closing
// paragraph, so a single drag crosses each of these kinds of block.
constexpr std::string_view BODY = "First paragraph with **bold** and `code`.\n\n"
                                  "- item one\n"
                                  "- item two https://example.com/x done\n\n"
                                  "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                                  "```\nlet x = 1;\n```\n\n"
                                  "Last *words*.\n";

// What a copy of the whole body must read: no markup and no bullets, a tab between table cells,
// and a single newline between rows, list items and blocks, even where the source has a blank
// line.
constexpr std::string_view EVERYTHING = "First paragraph with bold and code.\n"
                                        "item one\n"
                                        "item two https://example.com/x done\n"
                                        "a\tb\n1\t2\n"
                                        "let x = 1;\n"
                                        "Last words.";

// Shows BODY in a real window and sends it mouse events at places taken from the items'
// rectangles. The clipboard is a fake one, so the tests can read it back without touching the
// user's, and followed links are collected in `clicked`.
class Selection : public ::testing::Test {
  protected:
    void SetUp() override {
        MarkdownViewOptions options;
        options.platform = &platform;
        options.on_link_click = [this](const std::string& url) {
            clicked.push_back(url);
            return true;
        };
        view.set_options(options);
        view.set_markdown(BODY);
        view.resize(600, 400);
        // The width fixes the height: the second resize makes the view as tall as its text, so
        // that the last block is inside the widget when the mouse goes there.
        view.resize(600, view.heightForWidth(600));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The items are read only after the final size is set and the window is up, because their
        // rectangles serve as mouse positions.
        items = view.items();
    }

    // Finds the first text item by its beginning. The result points into `items`, so it holds
    // until that vector is assigned again. On a miss the test is marked as failed and the first
    // item is returned so that the code can go on, which needs `items` not to be empty.
    const MarkdownItem& text(std::string_view starting) {
        for (const auto& item : items) {
            if (item.kind == Kind::Text && item.text.starts_with(starting)) return item;
        }
        ADD_FAILURE() << "no text " << starting;
        return items.front();
    }

    // Both points are in the view's coordinates. The stop half way gives the view a move event
    // between the ends, as a real drag would.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    }

    // One pixel inside the left edge, so the press falls before the first character but still on
    // the item.
    QPoint start_of(const MarkdownItem& item) {
        return {item.rect.left() + 1, item.rect.center().y()};
    }
    // Well past the right edge and just above the bottom, which is on the last line of the item
    // even if its text wraps.
    QPoint end_of(const MarkdownItem& item) {
        return {item.rect.right() + 40, item.rect.bottom() - 4};
    }

    // The view keeps a pointer to the platform and a callback that writes to `clicked`. Both are
    // declared before it and therefore destroyed after it.
    fw::FakePlatformServices platform;
    std::vector<std::string> clicked;
    MarkdownView view;
    std::vector<MarkdownItem> items;
};

TEST_F(Selection, DraggingAcrossBlocksCopiesWhatTheUserSees) {
    drag(start_of(text("First")), end_of(text("Last")));
    EXPECT_EQ(platform.clipboard(), EVERYTHING);
    EXPECT_EQ(view.selected_text(), EVERYTHING);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(Selection, ABackwardDragCopiesInReadingOrder) {
    drag(end_of(text("Last")), start_of(text("First")));
    EXPECT_EQ(platform.clipboard(), EVERYTHING);
}

// The release is 80 pixels below the view's bottom edge. The copy must still run to the end of the
// body, and begin at the pressed item, without "item one".
TEST_F(Selection, ReleasingOutsideTheTextCopiesUpToTheNearestPlace) {
    const MarkdownItem& two = text("item two");
    drag(start_of(two), QPoint(view.width() - 2, view.height() + 80));
    EXPECT_EQ(platform.clipboard(),
              "item two https://example.com/x done\na\tb\n1\t2\nlet x = 1;\nLast words.");
}

TEST_F(Selection, PartsOfOneParagraphAndAcrossAnAutolink) {
    const MarkdownItem& two = text("item two");
    // From the start of "item two" to a point well inside the address: a prefix of the line.
    drag(start_of(two), QPoint(two.rect.left() + two.rect.width() / 2, two.rect.center().y()));
    // Where the middle of the line falls depends on the font, so only the beginning and a length
    // short of the full line are checked.
    const std::string copied = platform.clipboard();
    EXPECT_TRUE(copied.starts_with("item two http")) << copied;
    EXPECT_LT(copied.size(), std::string("item two https://example.com/x done").size());
    EXPECT_TRUE(clicked.empty()); // a drag that starts or ends on a link opens nothing
}

TEST_F(Selection, AClickClearsTheSelectionAndAClickOnALinkFollowsIt) {
    drag(start_of(text("First")), end_of(text("Last")));
    ASSERT_FALSE(view.selected_text().empty());
    const QPoint plain = start_of(text("First"));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, plain);
    EXPECT_EQ(view.selected_text(), "");

    const MarkdownItem& two = text("item two");
    ASSERT_EQ(two.links, std::vector<std::string>{"https://example.com/x"});
    // The address's place in the line depends on the font, so clicks walk along the line in steps
    // of 3 pixels. The loop ends at the first click that follows a link, which is why exactly one
    // entry is expected.
    for (int x = two.rect.left(); x < two.rect.right() && clicked.empty(); x += 3)
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(x, two.rect.center().y()));
    EXPECT_EQ(clicked, std::vector<std::string>{"https://example.com/x"});
}

TEST_F(Selection, PressingInAnotherBlockMovesTheSelection) {
    const MarkdownItem& first = text("First");
    drag(start_of(first), QPoint(first.rect.center().x(), first.rect.center().y()));
    ASSERT_FALSE(view.selected_text().empty());
    const MarkdownItem& last = text("Last");
    // The press alone must drop the old selection, before any movement. The release further along
    // then selects up to its own position, with no move event in between.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start_of(last));
    EXPECT_EQ(view.selected_text(), "");
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, end_of(last));
    EXPECT_EQ(platform.clipboard(), "Last words.");
}

// A body with a permalink preview between two paragraphs.
class PreviewSelection : public ::testing::Test {
  protected:
    // The snippet is handed over in the options before the text is set, so the preview is built
    // from this table. The table's key, the snippet's address and the paragraph in the body are
    // the same LINK.
    void SetUp() override {
        CodeReferenceSnippet snippet;
        snippet.url = LINK;
        snippet.repository = "o/r";
        snippet.path = "notes.txt";
        snippet.revision = "0123456789abcdef0123456789abcdef01234567";
        snippet.start_line = 7;
        snippet.end_line = 8;
        snippet.lines = {"alpha beta", "gamma delta"};
        auto table = std::make_shared<CodeReferenceTable>();
        table->emplace(LINK, std::move(snippet));
        MarkdownViewOptions options;
        options.platform = &platform;
        options.code_references = table;
        view.set_options(options);
        view.set_markdown("Before the code.\n\n" + std::string(LINK) + "\n\nAfter the code.\n");
        view.resize(600, 400);
        view.resize(600, view.heightForWidth(600));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        items = view.items();
    }
    // Matches the whole text, so that the line number "8" cannot pick an item that merely begins
    // with that digit.
    const MarkdownItem& text(std::string_view exactly) {
        for (const auto& item : items) {
            if (item.kind == Kind::Text && item.text == exactly) return item;
        }
        ADD_FAILURE() << "no text " << exactly;
        return items.front();
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&view, (from + to) / 2);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    }

    static constexpr const char* LINK =
        "https://github.com/o/r/blob/0123456789abcdef0123456789abcdef01234567/notes.txt#L7-L8";
    fw::FakePlatformServices platform;
    // A QWidget deletes its children when it is destroyed. One test puts `view` inside `parent`,
    // and as `view` is a member, it has to be gone before `parent` looks for children to delete.
    QWidget parent; // before the view: the view goes first
    MarkdownView view;
    std::vector<MarkdownItem> items;
};

TEST_F(PreviewSelection, ADragAcrossAPreviewCopiesItsCode) {
    const MarkdownItem& before = text("Before the code.");
    const MarkdownItem& after = text("After the code.");
    drag({before.rect.left() + 1, before.rect.center().y()},
         {after.rect.right() + 20, after.rect.center().y()});
    // The header and the code, without the line numbers.
    EXPECT_EQ(platform.clipboard(), "Before the code.\no/r/notes.txt\nLines 7-8 in 0123456\n"
                                    "alpha beta\ngamma delta\nAfter the code.");
}

// The preview also holds a header, line numbers and a second row; none of them may slip into the
// copy when the mouse stays at the height of one row.
TEST_F(PreviewSelection, ADragInsideACodeRowSelectsThatRowAlone) {
    const MarkdownItem& row = text("alpha beta");
    // From the row's start to past its end (into the preview's empty width).
    drag({row.rect.left() + 1, row.rect.center().y()},
         {row.rect.right() + 60, row.rect.center().y()});
    EXPECT_EQ(platform.clipboard(), "alpha beta");
    EXPECT_EQ(view.selected_text(), "alpha beta");
}

TEST_F(PreviewSelection, APressOnALineNumberGoesToTheParentAndSelectsNothing) {
    parent.resize(600, 400);
    view.setParent(&parent);
    view.move(0, 0);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Counts the presses that arrive at the parent. A mouse event that a child ignores is passed
    // on to its parent by Qt, so one press here means that the view did not take it. Returning
    // false lets the event carry on as usual.
    struct PressSpy : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            presses += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    } spy;
    parent.installEventFilter(&spy);
    const MarkdownItem& number = text("8");
    const MarkdownItem& row = text("gamma delta");
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, number.rect.center());
    QTest::mouseMove(&view, {row.rect.right() + 10, row.rect.center().y()});
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                        {row.rect.right() + 10, row.rect.center().y()});
    EXPECT_EQ(spy.presses, 1);
    EXPECT_EQ(view.selected_text(), "");
    EXPECT_EQ(platform.clipboard(), "");
}

TEST(SelectionOffsets, NeverSplitACharacter) {
    fw::FakePlatformServices platform;
    MarkdownView view;
    MarkdownViewOptions options;
    options.platform = &platform;
    view.set_options(options);
    // "é" and "ö" take two bytes each and the emoji four, so an offset that was counted wrongly
    // could fall inside a character.
    view.set_markdown("h\xc3\xa9llo w\xc3\xb6rld \xf0\x9f\x98\x80 done\n");
    view.resize(400, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto items = view.items();
    const MarkdownItem& line = items.front();
    // Each pass selects from the start of the line to a place two pixels further on. If an end
    // fell inside a character, the copied bytes would no longer be valid UTF-8.
    for (int x = line.rect.left(); x < line.rect.right(); x += 2) {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier,
                          QPoint(line.rect.left() + 1, line.rect.center().y()));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                            QPoint(x, line.rect.center().y()));
        const std::string copied = view.selected_text();
        EXPECT_TRUE(utf8::is_valid(copied)) << x;
    }
}

} // namespace
} // namespace nubex::markdown
