// A line far longer than any screen (a minified bundle): every view of it draws the line up to
// a fixed number of characters and says how much it left out, so a file of megabytes on one line
// opens at once and holds no more than its text.

#include "editor_widget_fixture.h"

#include "core/drawn_line.h"
#include "git/diff.h"

#include <QFontMetricsF>

namespace nubex::editor::testing {
namespace {

using drawn_line::MAX_CHARS;

// One line of a bundle, `chars` long, with "X" at `marked`.
std::string bundle_line(std::size_t chars, std::size_t marked) {
    std::string line = "var a=";
    while (line.size() < chars)
        line += "b(c,d);";
    line.resize(chars);
    line[marked] = 'X';
    return line;
}

class EditorLongLinesTest : public EditorWidgetTest {
  protected:
    // Every row the panes drew: none shaped more than the drawn part of its line, and a cut one
    // has the note after it. Returns how many cut rows were drawn.
    int check_drawn_rows(EditorWidget& w, std::uint64_t long_line_chars) {
        int cut = 0;
        for (EditorElement* element : {w.text_element(), w.old_side_element()}) {
            if (!element) continue;
            for (const FrameRow& fr : element->last_frame().visible) {
                if (!fr.shaped) continue;
                EXPECT_LE(fr.text.size(), MAX_CHARS) << "row " << fr.row;
                EXPECT_EQ(fr.shaped->text(), fr.text);
                const float after_text = fr.shaped->width() - fr.shaped->x_at_byte(fr.text.size());
                if (fr.text.size() < MAX_CHARS) {
                    EXPECT_NEAR(after_text, 0, 1) << "row " << fr.row;
                    continue;
                }
                ++cut;
                const QString note =
                    QString::fromStdString(drawn_line::cut_note(long_line_chars - MAX_CHARS));
                EXPECT_NEAR(after_text,
                            QFontMetricsF(editor_frame_style(false).font).horizontalAdvance(note),
                            2)
                    << "row " << fr.row;
                // A click on the note lands at the end of what is drawn.
                EXPECT_EQ(fr.shaped->byte_at_x(fr.shaped->width() - 1), fr.text.size());
            }
        }
        // Nothing kept between frames holds more than a drawn part either.
        for (const auto* cache : {&widget_->editor()->layout_caches().lines,
                                  &widget_->editor()->layout_caches().rows})
            for (const auto& [key, line] : *cache)
                EXPECT_LE(line->text().size(), MAX_CHARS) << key;
        return cut;
    }
};

TEST_F(EditorLongLinesTest, EveryViewOfALineOfMegabytesDrawsItsStartAndSaysHowMuchIsLeftOut) {
    constexpr std::size_t CHARS = 2 * 1024 * 1024;
    const std::string before = bundle_line(CHARS, CHARS / 2) + "\nshort();\n";
    const std::string after = bundle_line(CHARS, CHARS / 2 + 7) + "\nshorter();\n";
    TestRepo repo;
    repo.write("bundle.min.js", before);
    repo.commit_all("bundle");
    repo.write("bundle.min.js", after);

    struct Case {
        std::string name;
        bool diff;
        Layout layout;
        int cut_rows; // the long line's rows drawn in all panes
    };
    const Case cases[] = {
        {"the file as it is", false, Layout::Inline, 1},
        {"an inline diff", true, Layout::Inline, 2},
        {"a split diff", true, Layout::Split, 2},
        {"a read-only diff, as history and pull requests show", true, Layout::Inline, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Editor> e;
        if (c.name.starts_with("a read-only")) {
            e = plain("");
            auto d = git::diff::diff_texts(git::DiffKind::Full, before, after, "bundle.min.js",
                                           false);
            ASSERT_TRUE(d);
            e->set_text_and_diff(after, DiffSet{*d, {}, {}});
        } else if (c.diff) {
            e = open(repo, "bundle.min.js");
        } else {
            e = plain(after);
        }
        e->set_diff_layout(c.layout);
        settle();
        ASSERT_EQ(e->projection() != nullptr, c.diff);
        auto& w = show(*e, {1000, 400});
        EXPECT_EQ(check_drawn_rows(w, CHARS), c.cut_rows);

        // End goes to the line's end; the caret stands where its drawn part ends.
        e->place_caret(0);
        e->move_to_line_end();
        frame();
        const PaneFrame& f = w.text_element()->last_frame();
        ASSERT_TRUE(f.caret);
        const FrameRow* row = nullptr;
        for (const FrameRow& fr : f.visible)
            if (fr.shaped && fr.text.size() == MAX_CHARS && !std::holds_alternative<RemovedRow>(fr.display))
                row = &fr;
        ASSERT_TRUE(row);
        EXPECT_NEAR(f.caret->left(), row->shaped->x_at_byte(MAX_CHARS), 1);
        EXPECT_EQ(e->head(), CHARS);
        // The view follows the caret far enough to show the note after it whole.
        EXPECT_LE(row->shaped->width() + f.x_offset, f.width);
        widget_.reset();
    }
}

} // namespace
} // namespace nubex::editor::testing
