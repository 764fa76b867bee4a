#pragma once

// Whether a font draws a text as it was typed.

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

namespace nubex::test {

// Whether `font` draws `text` glyph for character, as typed: no ligature or contextual form.
inline bool draws_as_typed(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e6);
    layout.endLayout();
    QList<quint32> drawn;
    for (const auto& run : layout.glyphRuns())
        drawn += run.glyphIndexes();
    return drawn == QRawFont::fromFont(font).glyphIndexesForString(text);
}

} // namespace nubex::test
