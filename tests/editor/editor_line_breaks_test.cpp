// A line whose ending alone changed (LF to CRLF, or back) would be drawn as two equal lines: the
// view names each side's ending after its text, in every layout and whitespace mode.

#include "editor_widget_fixture.h"

#include "editor/editor_frame.h"

namespace nubex::editor::testing {
namespace {

using EditorLineBreaksTest = EditorWidgetTest;

// The endings the frame names, by row text, in pane order.
std::vector<std::pair<std::string, std::string>> named_endings(const PaneFrame& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const FrameRow& fr : f.visible)
        if (!fr.line_break.empty()) out.emplace_back(fr.text, fr.line_break);
    return out;
}

TEST_F(EditorLineBreaksTest, ALineWhoseEndingAloneChangedNamesEachSidesEnding) {
    using Named = std::vector<std::pair<std::string, std::string>>;
    const std::string old_text = "keep\nends\nold word\nlast\n";
    const std::string new_text = "keep\nends\r\nnew word\r\nlast\n";
    struct Case {
        const char* name;
        Layout layout;
        bool ignore_whitespace;
        Named inline_or_new;
        Named old_side; // a split's old side
    };
    const Case cases[] = {
        {"inline", Layout::Inline, false, {{"ends", "LF"}, {"ends", "CRLF"}}, {}},
        {"inline, whitespace hidden", Layout::Inline, true, {{"ends", "LF"}, {"ends", "CRLF"}}, {}},
        {"split", Layout::Split, false, {{"ends", "CRLF"}}, {{"ends", "LF"}}},
        {"split, whitespace hidden", Layout::Split, true, {{"ends", "CRLF"}}, {{"ends", "LF"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", c.ignore_whitespace);
        ASSERT_TRUE(d);
        auto e = plain("");
        e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
        e->set_diff_layout(c.layout);
        settle();
        auto& w = show(*e, {900, 300});
        frame();
        // A line whose text changed too is told by its words, not by its ending.
        EXPECT_EQ(named_endings(w.text_element()->last_frame()), c.inline_or_new);
        if (c.layout == Layout::Split) {
            EXPECT_EQ(named_endings(w.old_side_element()->last_frame()), c.old_side);
        }
        widget_.reset();
    }
}

TEST_F(EditorLineBreaksTest, AnEndingThatLostItsCrIsNamedToo) {
    const std::string old_text = "one\r\ntwo\r\nthree\r\n";
    const std::string new_text = "one\r\ntwo\nthree\r\n";
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.txt", false);
    ASSERT_TRUE(d);
    auto e = plain("");
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    settle();
    auto& w = show(*e, {900, 300});
    frame();
    EXPECT_EQ(named_endings(w.text_element()->last_frame()),
              (std::vector<std::pair<std::string, std::string>>{{"two", "CRLF"}, {"two", "LF"}}));
}

} // namespace
} // namespace nubex::editor::testing
