// Code that holds bidirectional controls: each shows as its mark, nothing reorders the code, and
// the view says that the file holds them.

#include "editor_widget_fixture.h"

#include "core/bidi.h"
#include "core/utf8.h"
#include "framework/strings.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextLayout>

namespace nubex::editor::testing {
namespace {

// The two texts a reviewer was shown in another order than they are stored.
const std::string TROJAN_COMMENT = "access := \"user\" // \xE2\x80\xAE } \xE2\x81\xA6if isAdmin"
                                   "\xE2\x81\xA9 \xE2\x81\xA6 begin admins only";
const std::string SWAPPED_NAME = "parse(\xE2\x80\xAEtxt.exe\xE2\x80\xAC)";

using EditorBidiTest = EditorWidgetTest;

TEST_F(EditorBidiTest, ARowShowsEachControlAsItsMarkAndKeepsItsCharactersInStoredOrder) {
    const QFont font = editor_frame_style(true).font;
    for (const std::string& text : {TROJAN_COMMENT, SWAPPED_NAME}) {
        SCOPED_TRACE(text);
        const ShapedLine line(text, font, Qt::white, {}, Qt::red);
        // Every character lies right of the one stored before it.
        float previous = line.x_at_byte(0);
        std::size_t controls = 0;
        for (std::size_t b = 1; b <= text.size(); ++b) {
            if (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) continue;
            const float x = line.x_at_byte(b);
            EXPECT_GT(x, previous) << "byte " << b;
            previous = x;
        }
        // A control is as wide as its mark, and a click on the mark lands beside the control.
        for (std::size_t b = 0; b < text.size(); ++b) {
            std::size_t len = 0;
            const char32_t c = utf8::decode(text, b, len);
            if (!utf8::is_bidi_control(c)) continue;
            ++controls;
            const float width = line.x_at_byte(b + len) - line.x_at_byte(b);
            const QString mark = fw::to_qstring(utf8::code_point_mark(c));
            EXPECT_NEAR(width, QFontMetricsF(font).horizontalAdvance(mark), 1.0);
            const std::size_t hit = line.byte_at_x(line.x_at_byte(b) + width / 3);
            EXPECT_TRUE(hit == b || hit == b + len) << hit;
        }
        EXPECT_EQ(controls, utf8::count_bidi_controls(text));
    }
}

TEST_F(EditorBidiTest, RightToLeftWritingReadsAsTypedWithItsLettersJoined) {
    const std::string marhaba = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"; // five letters
    const QFont font = editor_frame_style(false).font;
    QFont shaping = font;
    shaping.setStyleStrategy(QFont::PreferDefault);
    const auto width_of = [](const QString& text, const QFont& f) {
        QTextLayout layout(text, f);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e7);
        layout.endLayout();
        return line.naturalTextWidth();
    };
    const QString word = fw::to_qstring(marhaba);
    ASSERT_NE(width_of(word, shaping), width_of(word, font)) << "the font shapes Arabic alike";
    // The word alone is as wide as it is joined.
    EXPECT_NEAR(ShapedLine(marhaba, font, Qt::black, {}).width(), width_of(word, shaping), 0.5);
    // In a line of code (a Markdown heading, a control beside it): each letter left of the one
    // typed before it, the rest left to right, the control still a mark.
    const std::string line = "# " + marhaba + " \xE2\x80\xAE;";
    const ShapedLine shaped(line, font, Qt::black, {}, Qt::red);
    for (std::size_t letter = 1; letter + 1 < 5; ++letter)
        EXPECT_GT(shaped.x_at_byte(2 + 2 * letter), shaped.x_at_byte(2 + 2 * (letter + 1)))
            << "letter " << letter;
    EXPECT_LT(shaped.x_at_byte(1), shaped.x_at_byte(2 + 2 * 4));
    const std::size_t control = line.find("\xE2\x80\xAE");
    EXPECT_NEAR(shaped.x_at_byte(control + 3) - shaped.x_at_byte(control),
                QFontMetricsF(font).horizontalAdvance(QStringLiteral("\\u{202E}")), 1.0);
    EXPECT_GT(shaped.x_at_byte(line.size()), shaped.x_at_byte(control + 3));
}

TEST_F(EditorBidiTest, TheViewSaysWhileTheFileOrARemovedLineHoldsControls) {
    auto e = plain("let a = 1;\n" + SWAPPED_NAME + "\n");
    auto& w = show(*e);
    auto* notice = w.findChild<QLabel*>(QStringLiteral("editor-bidi-notice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(
        notice->text().contains(QStringLiteral("bidirectional Unicode control characters")));

    // Removing the line takes the notice away; undoing brings it back.
    e->place_caret(11);
    e->select_to_last_line();
    e->backspace();
    frame();
    EXPECT_FALSE(notice->isVisible());
    e->undo();
    frame();
    EXPECT_TRUE(notice->isVisible());

    // A diff whose removed line held them says so too, though the text holds none now.
    const std::string old_text = "one\n" + TROJAN_COMMENT + "\n";
    const std::string new_text = "one\naccess := \"user\"\n";
    auto d = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "f.go", false);
    e->set_text_and_diff(new_text, DiffSet{*d, {}, {}});
    frame();
    EXPECT_TRUE(notice->isVisible());
    e->set_text_and_diff(new_text, std::nullopt);
    frame();
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
} // namespace nubex::editor::testing
