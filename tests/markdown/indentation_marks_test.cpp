// The whitespace markers of code: which spaces and tabs of a text get one, and where the text
// element puts the dots and arrows it draws beside its text.

#include "kit/theme.h"
#include "markdown/block_layout.h"
#include "markdown/style_runs.h"
#include "markdown/text_piece.h"

#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace nubex::markdown {
namespace {

using Offsets = std::vector<std::size_t>;

TEST(IndentationPositions, MarksTheLeadingWhitespaceOfLinesThatHoldSomethingElse) {
    struct Case {
        std::string name;
        std::string text;
        Offsets spaces;
        Offsets tabs;
    };
    const Case cases[] = {
        {"spaces and a tab", "  a b\n\t x", {0, 1, 7}, {6}},
        {"a line of whitespace alone", "a\n   \n b", {6}, {}},
        {"carriage returns end lines", " a\r\n\tb\r c", {0, 7}, {4}},
        {"no indentation", "a  b\nc", {}, {}},
        {"whitespace at the end", "x\n  ", {}, {}},
        {"empty", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IndentationPositions positions = indentation_positions(c.text);
        EXPECT_EQ(positions.spaces, c.spaces);
        EXPECT_EQ(positions.tabs, c.tabs);
    }
}

TEST(IndentationPositions, KeepsAboutSixHundredDotsAndNothingPastTwentyThousandBytes) {
    // 700 lines of two spaces and a letter: 1 400 spaces, every third kept from the first.
    std::string text;
    for (int i = 0; i < 700; ++i)
        text += "  x\n";
    const IndentationPositions thinned = indentation_positions(text);
    ASSERT_EQ(thinned.spaces.size(), 467u);
    EXPECT_EQ(thinned.spaces[0], 0u);
    EXPECT_EQ(thinned.spaces[1], 5u); // the fourth space: the second of the second line
    EXPECT_EQ(thinned.spaces[2], 12u);

    std::string exactly(600, ' ');
    exactly += 'x';
    EXPECT_EQ(indentation_positions(exactly).spaces.size(), 600u);

    std::string tabs = "\tx\n";
    while (tabs.size() <= MAX_INDENTATION_TEXT)
        tabs += "\tx\n";
    EXPECT_EQ(indentation_positions(tabs), IndentationPositions{});
    tabs.resize(MAX_INDENTATION_TEXT);
    EXPECT_FALSE(indentation_positions(tabs).tabs.empty());
}

LayoutEnv layout_env() {
    LayoutEnv env;
    env.ui_font = kit::theme().ui_font();
    env.mono_font = kit::theme().mono_font();
    return env;
}

TEST(IndentationMarks, DotsCentreOnSpacesAndArrowsOnTabsWhereAsked) {
    struct Case {
        std::string name;
        std::string text;
        int pixels;                      // the code font's size
        bool tab_arrows;                 // a code preview's row; a code block expands its tabs
        std::vector<std::size_t> dotted; // the spaces that get a dot
        std::size_t arrows;
    };
    const Case cases[] = {
        {"a code block", "    x\n  y", 14, false, {0, 1, 2, 3, 6, 7}, 0},
        {"tabs in a code block", "\t x", 14, false, {1}, 0},
        {"tabs in a preview", "\t\t x", 14, true, {2}, 2},
        // Spaces narrower than the dots' distance: every other one of a run keeps its dot.
        {"a small font", "      x", 6, false, {0, 2, 4}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.font = sized_font(kit::theme().mono_font(), c.pixels);
        style.line_height = 24;
        style.wrap = false;
        style.tab_arrows = c.tab_arrows;
        style.indentation_guides = true;
        const InlineText text{c.text, plain_code_runs(c.text), {}, {}, {}};
        const TextPiece piece = make_text_piece(text, style, 0, layout_env());
        // The text keeps its spaces and tabs (lines end in the layout's own separator).
        EXPECT_EQ(
            QString(piece.text).replace(QChar::LineSeparator, QLatin1Char('\n')).toStdString(),
            c.text);
        ASSERT_EQ(piece.dots.size(), c.dotted.size());
        for (std::size_t i = 0; i < c.dotted.size(); ++i) {
            const int at = static_cast<int>(c.dotted[i]);
            const QTextLine line = piece.layout->lineForTextPosition(at);
            EXPECT_DOUBLE_EQ(piece.dots[i].x(), (line.cursorToX(at) + line.cursorToX(at + 1)) / 2);
            EXPECT_DOUBLE_EQ(piece.dots[i].y(), line.lineNumber() * 24 + 12.0); // mid-line
        }
        EXPECT_EQ(piece.arrows.size(), c.arrows);
    }

    // Without the flag nothing is marked.
    TextStyle plain;
    plain.font = kit::theme().mono_font();
    const TextPiece piece =
        make_text_piece({"    x", plain_code_runs("    x"), {}, {}, {}}, plain, 0, layout_env());
    EXPECT_TRUE(piece.dots.empty());
}

} // namespace
} // namespace nubex::markdown
