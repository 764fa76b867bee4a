#include "kit/code_shaping.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <QWidget>

namespace nubex::kit {

QFont typed_font(QFont font) {
    // Qt shapes a script that needs shaping whatever this says; Latin text is laid out glyph by
    // glyph from the character map.
    font.setStyleStrategy(
        static_cast<QFont::StyleStrategy>(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

void show_as_typed(QWidget& widget) {
    // Only the strategy is added to what the widget set itself: the attributes it leaves to
    // its parent (the size the font size setting gives) still follow the parent.
    widget.setFont(typed_font(widget.font()));
}

QList<QTextLayout::FormatRange> shaped_script_formats(const QString& text) {
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat shaped;
    shaped.setFontStyleStrategy(QFont::PreferDefault);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i].unicode() < 0x80) {
            ++i;
            continue;
        }
        qsizetype start = i;
        // A mark belongs to the letter before it: both go to the shaper together.
        if (start > 0 && text[start].isMark()) --start;
        while (i < n && text[i].unicode() >= 0x80)
            ++i;
        if (!formats.isEmpty() && formats.back().start + formats.back().length >= start) {
            formats.back().length = static_cast<int>(i - formats.back().start);
            continue;
        }
        formats.push_back({static_cast<int>(start), static_cast<int>(i - start), shaped});
    }
    return formats;
}

QString unjoined_arrows(const QString& text) {
    const auto joins = [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
               c == QLatin1Char('=');
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && joins(text[i - 1]) && joins(text[i])) out += QChar(0x200C);
        out += text[i];
    }
    return out;
}

void draw_code_line(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setFormats(shaped_script_formats(text));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e7);
    layout.endLayout();
    if (!line.isValid()) return;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    layout.draw(&painter, QPointF(box.left(), box.top() + (box.height() - line.height()) / 2));
    painter.restore();
}

} // namespace nubex::kit
