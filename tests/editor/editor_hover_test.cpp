// What the view shows under a pointer that stays while the rows move, the stripes of blank rows,
// the horizontal scroll bar and the find bar's text set from outside.

#include "editor_widget_fixture.h"

#include "kit/button.h"
#include "kit/text_input.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <set>

namespace nubex::editor::testing {
namespace {

class EditorHoverTest : public EditorWidgetTest {
  protected:
    // An inline diff of 30 numbered lines with lines 10 and 13 changed: two hunks two context
    // rows apart.
    std::unique_ptr<Editor> two_hunks() {
        std::string old_text, new_text;
        for (int i = 0; i < 30; ++i) {
            const std::string line = "line " + std::to_string(i);
            old_text += line + "\n";
            new_text += (i == 10 || i == 13 ? line + " changed" : line) + "\n";
        }
        auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
        auto e = plain("");
        e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
        return e;
    }

    // The first display row of each hunk, in row order, with its key.
    static std::vector<std::pair<std::uint64_t, std::string>> hunk_rows(const Editor& e) {
        std::vector<std::pair<std::uint64_t, std::string>> out;
        const auto& rows = e.projection()->rows;
        for (std::uint64_t r = 0; r < rows.size(); ++r) {
            const auto* key = row_hunk_key(rows[r]);
            if (key && *key && (out.empty() || out.back().second != (*key)->str()))
                out.emplace_back(r, (*key)->str());
        }
        return out;
    }

    static std::optional<std::string> hovered(const Editor& e) {
        if (!e.hovered_hunk_key()) return std::nullopt;
        return e.hovered_hunk_key()->str();
    }

    // One notch of the wheel (three rows down) over `target` at `point`.
    void wheel_down(QWidget& target, QPoint point) {
        const QPointF pos(point);
        QWheelEvent wheel(pos, target.mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&target, &wheel);
        frame();
    }

    QWidget& gutter_of(EditorElement& element) {
        auto* gutter = element.parentWidget()->findChild<QWidget*>(
            QStringLiteral("editor-gutter-") + QLatin1String(pane_name(element.pane())));
        EXPECT_TRUE(gutter);
        return *gutter;
    }
};

TEST_F(EditorHoverTest, TheHoveredHunkStaysOverItsLineNumbersAndFollowsTheRowsUnderTheWheel) {
    auto e = two_hunks();
    e->set_on_create_comment([](const NewReviewComment&) {});
    auto& w = show(*e, {800, 160});
    EditorElement& text = *w.text_element();
    QWidget& gutter = gutter_of(text);
    const auto hunks = hunk_rows(*e);
    ASSERT_EQ(hunks.size(), 2u);
    // The second hunk's first row lies three rows (one notch) below the first hunk's last row.
    const std::uint64_t row = hunks[1].first - 3;
    const auto* key = row_hunk_key(e->projection()->rows[row]);
    ASSERT_TRUE(key && *key);
    ASSERT_EQ((*key)->str(), hunks[0].second);

    if (!w.row_top(row)) {
        e->set_scroll_row(static_cast<float>(row) - 2);
        frame();
    }
    QTest::mouseMove(&text, at(text, row, 2));
    frame();
    EXPECT_EQ(hovered(*e), hunks[0].second);
    // From the text onto the row's line numbers, on the way to the hunk's buttons.
    const QPoint beside = gutter.mapFromGlobal(text.mapToGlobal(at(text, row, 2)));
    QTest::mouseMove(&gutter, QPoint(gutter.width() / 2, beside.y()));
    frame();
    EXPECT_EQ(hovered(*e), hunks[0].second);
    EXPECT_EQ(e->hovered_comment_row(), row);

    // The pointer stays; the rows move under it, over the gutter and over the text.
    wheel_down(gutter, QPoint(gutter.width() / 2, beside.y()));
    EXPECT_EQ(hovered(*e), hunks[1].second);
    EXPECT_EQ(e->hovered_comment_row(), row + 3);
    QTest::mouseMove(&text, at(text, row + 3, 2));
    wheel_down(text, at(text, row + 3, 2));
    EXPECT_EQ(hovered(*e), std::nullopt) << "a context row is under the pointer now";
    EXPECT_EQ(e->hovered_comment_row(), row + 6);

    // Away from the editor, a scroll shows nothing under the pointer.
    QEvent leave(QEvent::Leave);
    QTest::mouseMove(&gutter, QPoint(gutter.width() / 2, beside.y()));
    QCursor::setPos(gutter.mapToGlobal(QPoint(-50, beside.y())));
    QApplication::sendEvent(&gutter, &leave);
    frame();
    e->set_scroll_row(e->scroll_row() - 3);
    frame();
    EXPECT_EQ(hovered(*e), std::nullopt);
    EXPECT_EQ(e->hovered_comment_row(), std::nullopt);
}

TEST_F(EditorHoverTest, TheHoveredConflictFollowsTheRowsUnderTheWheel) {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "before " + std::to_string(i) + "\n";
    text += "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> branch\n";
    for (int i = 0; i < 30; ++i)
        text += "after " + std::to_string(i) + "\n";
    auto e = plain(text);
    auto& w = show(*e, {800, 200});
    EditorElement& el = *w.text_element();
    const QPoint still = at(el, 9, 1);
    QTest::mouseMove(&el, still);
    frame();
    EXPECT_EQ(e->hovered_conflict(), std::nullopt);
    // Rows 12 to 16 are the conflict; its first marker line names it.
    const std::optional<std::uint64_t> expected[] = {12u, 12u, std::nullopt};
    for (const auto& hovered : expected) {
        wheel_down(el, still);
        EXPECT_EQ(e->hovered_conflict(), hovered) << e->scroll_row();
    }
}

TEST_F(EditorHoverTest, TheGutterAndTheTextStripeBlankRowsInOnePhase) {
    auto e = plain("");
    const std::string old_text = "a\nb\nc\nd\n";
    const std::string new_text = "a\nb\nadded one\nadded two\nadded three\nc\nd\n";
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    e->set_diff_layout(Layout::Split);
    // A 100 px gutter: a width that is no multiple of the stripes' 6 px.
    e->set_on_create_comment([](const NewReviewComment&) {});
    auto& w = show(*e, {800, 240});
    EditorElement* left = w.old_side_element();
    ASSERT_TRUE(left);
    QWidget& gutter = gutter_of(*left);
    const QImage image = w.grab().toImage();
    const QColor background = e->dark_mode() ? QColor(Qt::black) : QColor(Qt::white);
    const PaneFrame& f = left->last_frame();
    const float top = f.row_top(2), bottom = f.row_top(5);
    // Residues of x + y (window pixels) of the stripe pixels in `area`, inside the blank run
    // but clear of the hunk's borders on its first and last pixel rows.
    auto residues = [&](const QWidget& area) {
        std::set<int> out;
        const QPoint origin = area.mapTo(&w, QPoint(0, 0));
        const int y0 = left->mapTo(&w, QPoint(0, static_cast<int>(top))).y() + 2;
        const int y1 = left->mapTo(&w, QPoint(0, static_cast<int>(bottom))).y() - 2;
        for (int y = y0; y < y1; ++y)
            for (int x = origin.x() + 2; x < origin.x() + std::min(area.width(), 200) - 2; ++x)
                if (image.pixelColor(x, y) != background) out.insert((x + y) % 6);
        return out;
    };
    const std::set<int> in_gutter = residues(gutter);
    const std::set<int> in_text = residues(*left);
    ASSERT_FALSE(in_gutter.empty());
    EXPECT_EQ(in_gutter, in_text);
}

TEST_F(EditorHoverTest, TheHorizontalScrollBarShowsOnlyWhileARowIsWiderThanTheView) {
    struct Case {
        std::string text;
        bool shown;
    };
    const Case cases[] = {
        {"short\nlines\nonly\n", false},
        {"short\n" + std::string(300, 'x') + "\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        auto e = plain(c.text);
        auto& w = show(*e, {800, 300});
        frame();
        auto* bar = w.findChild<QScrollBar*>(QStringLiteral("editor-horizontal-scroll"));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->isVisible(), c.shown);
        EXPECT_EQ(e->horizontal_extent() > 0, c.shown);
        widget_.reset();
    }
}

TEST_F(EditorHoverTest, AFindTextSetFromOutsideFillsTheOpenedBarAndFindsItsMatches) {
    auto e = plain("one two one\nthree one");
    auto& w = show(*e);
    e->set_find_query_text("one"); // the bar was never opened: nothing to fill
    frame();
    EXPECT_EQ(e->find_query(), "");
    EXPECT_TRUE(e->find_matches().empty());

    e->open_find();
    e->close_find();
    e->open_find();
    e->set_find_query_text("one");
    frame();
    auto* input = w.findChild<kit::TextInput*>(QStringLiteral("editor-find-input"));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->text(), QStringLiteral("one"));
    EXPECT_EQ(e->find_matches().size(), 3u);
    EXPECT_EQ(e->current_match(), 0u);
    auto* counter = w.findChild<QWidget*>(QStringLiteral("editor-find-counter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->property("text").toString(), QStringLiteral("1/3"));
}

} // namespace
} // namespace nubex::editor::testing
