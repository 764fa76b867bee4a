#pragma once

// Code is drawn in the theme's monospace font without shaping, so that "=>" or "!=" show as
// typed and not as one ligature. Writing in a script that is only read when shaped is shaped all
// the same: Arabic joins its letters and runs right to left, Indic scripts form their clusters,
// marks sit on their letters. Every view that draws code lays its text out with these formats.

#include <QFont>
#include <QList>
#include <QTextLayout>

class QPainter;
class QRectF;
class QWidget;

namespace nubex::kit {

// `font` drawing text as it was typed: without the font's ligatures and contextual forms, so
// "=>" stays two characters and "64x64" keeps its "x". Writing that is only read when shaped
// (Arabic, Indic scripts, combining marks) is shaped all the same. Everything the user types
// and the names of things (files, branches, people, labels, repositories) show this way;
// prose keeps the font's forms.
QFont typed_font(QFont font);
// Draws `widget`'s text as typed; its other font attributes go on following its parent's.
void show_as_typed(QWidget& widget);

// Formats that shape each stretch of `text` outside ASCII (with the letter a combining mark
// starts on), whatever the font asks; ASCII between them stays unshaped.
QList<QTextLayout::FormatRange> shaped_script_formats(const QString& text);

// `text` with a zero-width non-joiner between each two of "-", "<", ">" and "=" in a row. The UI
// font draws "->" or "=>" as one arrow glyph, so a name holding them would read like a rename
// ("a -> b.txt" as "a → b.txt"); names shown in the UI font go through this.
QString unjoined_arrows(const QString& text);

// Draws `text` as one line of code in `font` from the left of `box`, vertically centred, left to
// right in its stored order but with the stretches above shaped.
void draw_code_line(QPainter& painter, const QRectF& box, const QString& text, const QFont& font);

} // namespace nubex::kit
