// Code in Markdown is shown in the order it is stored: bidirectional controls in code blocks and
// code spans show as marks, a code span keeps its order among right-to-left text, and a body
// whose code holds controls says so.

#include "core/bidi.h"
#include "framework/strings.h"
#include "kit/theme.h"
#include "markdown/block_layout.h"
#include "markdown/core/parse.h"
#include "markdown/text_piece.h"
#include "view_test_support.h"

#include <QTextLayout>

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

using namespace test;

// Both samples hold bidirectional controls, written as UTF-8 bytes so that the source itself stays
// readable in an editor that obeys them.
const std::string TROJAN_COMMENT = "access := \"user\" // \xE2\x80\xAE } \xE2\x81\xA6if isAdmin"
                                   "\xE2\x81\xA9 \xE2\x81\xA6 begin admins only";
const std::string SWAPPED_NAME = "parse(\xE2\x80\xAEtxt.exe\xE2\x80\xAC)";

// Takes the fonts from the theme and leaves the other settings at their defaults.
LayoutEnv layout_env() {
    LayoutEnv env;
    env.ui_font = kit::theme().ui_font();
    env.mono_font = kit::theme().mono_font();
    return env;
}

// Where the glyph of each character of `code` inside the piece's text is drawn, in stored order.
std::vector<qreal> glyph_positions(const TextPiece& piece, const QString& code) {
    const auto at = piece.text.indexOf(code);
    // An expectation does not end the function, so the loop tests `at` again; a missing text gives
    // an empty list and a recorded failure.
    EXPECT_GE(at, 0) << piece.text.toStdString();
    std::vector<qreal> out;
    for (auto i = at; at >= 0 && i < at + code.size(); ++i) {
        // Asking for one character at a time ties each glyph to its stored index, whereas a longer
        // run could list glyphs in visual order.
        const auto runs = piece.layout->glyphRuns(static_cast<int>(i), 1);
        EXPECT_FALSE(runs.empty() || runs.front().positions().empty()) << i;
        if (!runs.empty() && !runs.front().positions().empty())
            out.push_back(runs.front().positions().front().x());
    }
    return out;
}

// Each case is laid out as a text piece, and the glyph of each character must lie to the right of
// the one stored before it. Any reordering by a control or by surrounding right-to-left text would
// make some x go back.
TEST(CodeDirection, ControlsInCodeShowAsMarksAndTheCodeKeepsItsStoredOrder) {
    struct Case {
        std::string name;
        InlineText text;
        std::string code; // as stored
    };
    // Takes the first block and expects it to be a paragraph; get() gives a pointer that is used
    // unchecked, so other Markdown must not be passed.
    auto paragraph = [](const std::string& markdown) {
        const auto blocks = parse_markdown(markdown);
        return flatten_inlines(blocks.front().get<MarkdownBlock::Paragraph>()->inlines, {});
    };
    // Builds the text of a code block directly, with plain runs and no highlighting, so it skips
    // the Markdown parser.
    auto block = [](const std::string& code) {
        return InlineText{code, plain_code_runs(code), {}, {}, {}};
    };
    const Case cases[] = {
        {"code block", block(TROJAN_COMMENT), TROJAN_COMMENT},
        {"code span", paragraph("Call `" + SWAPPED_NAME + "` first."), SWAPPED_NAME},
        // An override in the text before a code span reaches no further than the span.
        {"code span after an override", paragraph("\xE2\x80\xAE see `" + SWAPPED_NAME + "` here"),
         SWAPPED_NAME},
        {"code span in right-to-left text",
         paragraph("\xD7\xA7\xD7\xA8\xD7\x90 `f(x)` \xD7\xA2\xD7\x9B\xD7\xA9\xD7\x99\xD7\x95"),
         "f(x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.font = kit::theme().ui_font();
        // Positions can only be compared within one line, so the width of 2000 leaves ample room
        // for these short texts.
        const TextPiece piece = make_text_piece(c.text, style, 2000, layout_env());
        const QString shown = fw::to_qstring(utf8::mark_bidi_controls(c.code));
        const auto xs = glyph_positions(piece, shown);
        // Starts at 1 because each glyph is compared with the one before it. An empty list checks
        // nothing here, but glyph_positions() has then already reported the failure.
        for (std::size_t i = 1; i < xs.size(); ++i)
            EXPECT_GT(xs[i], xs[i - 1]) << "character " << i;
    }
}

TEST(CodeDirection, RightToLeftWritingInCodeIsJoinedAndReadsRightToLeft) {
    // Five letters in ten bytes; as a QString the word is five units long, which the glyph ranges
    // below rely on.
    const std::string marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    const QString word = fw::to_qstring(marhaba);
    QFont shaping = layout_env().mono_font;
    // Replaces whatever strategy the code font carries, so that the reference is shaped normally
    // and the letters take their joined forms.
    shaping.setStyleStrategy(QFont::PreferDefault);
    QTextLayout reference(word, shaping);
    reference.beginLayout();
    // A line this wide cannot wrap the word, so the reference is one unbroken shape.
    reference.createLine().setLineWidth(1e7);
    reference.endLayout();
    // Glyph indexes differ between the joined and the separate form of a letter, so equal lists
    // show that the code is shaped like ordinary writing.
    QList<quint32> joined;
    for (const QGlyphRun& run : reference.glyphRuns())
        joined += run.glyphIndexes();
    auto paragraph = [](const std::string& markdown) {
        const auto blocks = parse_markdown(markdown);
        return flatten_inlines(blocks.front().get<MarkdownBlock::Paragraph>()->inlines, {});
    };
    const std::string code = "x = \"" + marhaba + "\";";
    struct Case {
        std::string name;
        InlineText text;
    };
    const Case cases[] = {
        {"code block", InlineText{code, plain_code_runs(code), {}, {}, {}}},
        {"code span", paragraph("Set `" + code + "` first.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.font = kit::theme().ui_font();
        // Only the code span wraps, being part of a paragraph; the code block is laid out without
        // wrapping.
        style.wrap = c.name == "code span";
        const TextPiece piece = make_text_piece(c.text, style, 2000, layout_env());
        const auto at = static_cast<int>(piece.text.indexOf(word));
        // Must stop the test when the word is missing, as the glyph lookups below would start from
        // a negative index.
        ASSERT_GE(at, 0);
        QList<quint32> drawn;
        for (const QGlyphRun& run : piece.layout->glyphRuns(at, 5))
            drawn += run.glyphIndexes();
        EXPECT_EQ(drawn, joined);
        // Expects a glyph for the character asked for. It is used for the word's first and last
        // letters, `at` and `at + 4`.
        const auto x_of = [&](int i) {
            return piece.layout->glyphRuns(i, 1).front().positions().front().x();
        };
        EXPECT_GT(x_of(at), x_of(at + 4)); // the first letter is the rightmost
    }
}

TEST(CodeDirection, ABodyWhoseCodeHoldsControlsSaysSoAndCopiesTheMarks) {
    struct Case {
        std::string body;
        bool notice;
    };
    // The third body has right-to-left marks only in its prose and a clean code span, so it must
    // bring no notice.
    const Case cases[] = {
        {"```go\n" + TROJAN_COMMENT + "\n```\n", true},
        {"Call `" + SWAPPED_NAME + "` first.\n", true},
        // Right-to-left marks in prose are writing, not code.
        {"Shalom \xE2\x80\x8F\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D and `plain()` code.\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        MarkdownView view;
        view.set_markdown(c.body);
        // Gives the view its full height at 700 pixels wide before its items are read.
        view.resize(700, view.heightForWidth(700));
        bool said = false;
        for (const auto& item : view.items()) {
            if (item.kind != MarkdownItem::Kind::Text) continue;
            // The notice may be in any one of the text items, so a hit is carried through the loop
            // and judged after it.
            said = said ||
                   item.text.find("bidirectional Unicode control characters") != std::string::npos;
            // What a selection copies is what shows: marks, and no control of the view's own.
            if (item.text.find("parse(") != std::string::npos) {
                // Applies to the body with the code span only, the one sample that contains
                // "parse(".
                EXPECT_NE(item.text.find("parse(\\u{202E}txt.exe\\u{202C})"), std::string::npos);
            }
            if (c.notice) {
                // Limited to the bodies with a notice, because the prose of the third rightly
                // keeps its own marks.
                EXPECT_EQ(utf8::count_bidi_controls(item.text), 0u) << item.text;
            }
        }
        EXPECT_EQ(said, c.notice);
    }
}

} // namespace
} // namespace nubex::markdown
