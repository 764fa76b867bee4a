// Code drawn in the monospace font: its ASCII as typed (no ligatures), and writing in scripts
// that are only read shaped (Arabic letters joined, right to left) shaped all the same.

#include "kit/code_shaping.h"
#include "kit/theme.h"

#include <QTextLayout>

#include <gtest/gtest.h>

namespace nubex::kit {
namespace {

const QString MARHABA = QStringLiteral("\u0645\u0631\u062D\u0628\u0627"); // "hello" in Arabic

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    QTextLine line;
};

Laid lay_out(const QString& text, const QFont& font, bool with_formats) {
    Laid out{std::make_unique<QTextLayout>(text, font), {}};
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    out.layout->setTextOption(option);
    if (with_formats) out.layout->setFormats(shaped_script_formats(text));
    out.layout->beginLayout();
    out.line = out.layout->createLine();
    out.line.setLineWidth(1e7);
    out.layout->endLayout();
    return out;
}

QList<quint32> glyphs(const Laid& laid, int from, int length) {
    QList<quint32> out;
    for (const QGlyphRun& run : laid.layout->glyphRuns(from, length))
        out += run.glyphIndexes();
    return out;
}

TEST(CodeShaping, StretchesOutsideAsciiAreShapedWithTheLetterAMarkSitsOn) {
    struct Case {
        QString text;
        std::vector<std::pair<int, int>> ranges; // start, length
    };
    const Case cases[] = {
        {QStringLiteral("if (a => b) return c != d;"), {}},
        {QStringLiteral("# ") + MARHABA, {{2, 5}}},
        {MARHABA + QStringLiteral(" ") + MARHABA + QStringLiteral("!"), {{0, 5}, {6, 5}}},
        {QStringLiteral("caf\u00E9 ok"), {{3, 1}}},
        // A combining acute accent takes its letter into the shaped stretch.
        {QStringLiteral("cafe\u0301 ok"), {{3, 2}}},
        {QStringLiteral("x = \"\U0001F600\""), {{5, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto formats = shaped_script_formats(c.text);
        ASSERT_EQ(formats.size(), static_cast<qsizetype>(c.ranges.size()));
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(formats[i].start, c.ranges[i].first);
            EXPECT_EQ(formats[i].length, c.ranges[i].second);
            EXPECT_EQ(formats[i].format.fontStyleStrategy(), QFont::PreferDefault);
        }
    }
}

TEST(CodeShaping, ArabicInCodeIsJoinedAndReadsRightToLeftWhileAsciiStaysAsTyped) {
    const QFont mono = theme().mono_font();
    ASSERT_TRUE(mono.styleStrategy() & QFont::PreferNoShaping);
    QFont shaping = mono;
    shaping.setStyleStrategy(QFont::PreferDefault);
    const QString text = QStringLiteral("x => ") + MARHABA;
    const int word = 5;
    const Laid code = lay_out(text, mono, true);
    const Laid unshaped = lay_out(text, mono, false);
    const Laid shaped = lay_out(text, shaping, false);

    // The word's glyphs are those of a shaped line (its joined forms), not the unshaped ones.
    const auto joined = glyphs(shaped, word, 5);
    ASSERT_NE(joined, glyphs(unshaped, word, 5)) << "the font shapes Arabic no differently";
    EXPECT_EQ(glyphs(code, word, 5), joined);
    // Its first letter is drawn rightmost, where a shaped line draws it.
    const auto x_of = [](const Laid& laid, int at) {
        return laid.layout->glyphRuns(at, 1).front().positions().front().x();
    };
    EXPECT_GT(x_of(code, word), x_of(code, word + 4));
    EXPECT_NEAR(x_of(code, word), x_of(shaped, word), 0.5);
    // "=>" keeps its two characters' glyphs as the unshaped font draws them.
    EXPECT_EQ(glyphs(code, 2, 2), glyphs(unshaped, 2, 2));
}

} // namespace
} // namespace nubex::kit
