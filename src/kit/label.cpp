/*
 * Provides a helper that lets long words wrap and two plain-text widgets. Label stores its colour
 * in the palette and its size in the font, so both are put on again after a theme change.
 * ElidedLabel paints its own text and works out colour and cut on each paint, so there a theme
 * change only has to renew the font and repaint. In both, a colour is either fixed or worked out
 * from the theme by a stored rule.
 */
#include "kit/label.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPalette>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace nubex::kit {

QString breakable_anywhere(const QString& text) {
    // Words up to this long wrap as words; longer ones may break between any two characters.
    constexpr qsizetype LONGEST_WORD = 16;
    constexpr QChar ZERO_WIDTH_SPACE(0x200B);
    QString out;
    out.reserve(text.size() * 2);
    qsizetype word_start = 0;
    // Runs one step past the last character so that the end of the text closes the last word as a
    // space would.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace()) continue;
        const QString word = text.mid(word_start, i - word_start);
        // The length counts UTF-16 units. A word of 16 is copied as it is; a 40-digit commit id
        // gets 39 break points, one between each pair of neighbours.
        if (word.size() <= LONGEST_WORD) {
            out += word;
        } else {
            // Between characters as a reader counts them: never inside a surrogate pair, before a
            // combining mark or within an emoji sequence.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            qsizetype at = 0;
            // toNextBoundary() returns -1 after the last boundary, which ends the loop. The first
            // piece starts at 0 and gets no break before it.
            for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
                if (at > 0) out += ZERO_WIDTH_SPACE;
                out += QStringView(word).mid(at, next - at);
                at = next;
            }
        }
        if (i < text.size()) out += text[i];
        word_start = i + 1;
    }
    return out;
}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
    // Set before the text, so that QLabel never guesses from the content whether it is markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    connect(&Theme::global(), &Theme::changed, this, [this] { apply_style(); });
}

void Label::set_color(std::optional<Hsla> color) {
    color_ = color;
    // A fixed colour and a rule replace each other; apply_color() prefers the rule, so a leftover
    // one would hide the new colour.
    role_ = nullptr;
    apply_style();
}

void Label::set_color_role(Hsla ThemeColors::*role) {
    set_color_role([role](const Theme& theme) { return theme.colors().*role; });
}

void Label::set_color_role(ThemeColorRule rule) {
    role_ = std::move(rule);
    color_.reset();
    apply_style();
}

void Label::set_text_size_rem(double rem) {
    size_rem_ = rem;
    apply_style();
}

void Label::set_bold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void Label::set_weight(int weight) {
    QFont f = font();
    f.setWeight(static_cast<QFont::Weight>(weight));
    setFont(f);
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The program's style sheet, put on again when the theme changes, gives every widget back
    // the palette it had when first polished: the colour set since goes back on.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) apply_color();
}

void Label::apply_color() {
    // The rule is run again on each call, so the colour comes from the theme as it is now.
    const std::optional<Hsla> color = role_ ? std::optional<Hsla>(role_(Theme::global())) : color_;
    if (!color) return;
    // Inside a scroll area's viewport (base background) a label draws with the text role.
    const QColor c = color->to_qcolor();
    QPalette p = palette();
    // setPalette() sends a PaletteChange, which comes back here through changeEvent(). This check
    // ends that round trip, as the second call finds both roles already in place.
    if (p.color(QPalette::WindowText) == c && p.color(QPalette::Text) == c) return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void Label::apply_style() {
    apply_color();
    if (size_rem_) {
        QFont f = font();
        f.setPixelSize(std::max(1, Theme::global().rem_px(*size_rem_)));
        setFont(f);
    }
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    set_text(text);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        apply_font();
        update();
    });
}

void ElidedLabel::set_text(const QString& text) {
    QString line = text;
    // Each character is replaced by itself, so a "\r\n" pair becomes two spaces.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line == text_) return;
    text_ = std::move(line);
    updateGeometry();
    update();
}

QString ElidedLabel::shown_text() const {
    return QFontMetrics(font()).elidedText(text_, elide_mode_, width());
}

void ElidedLabel::set_color_role(Hsla ThemeColors::*role) {
    set_color_role([role](const Theme& theme) { return theme.colors().*role; });
}

void ElidedLabel::set_color_role(ThemeColorRule rule) {
    role_ = std::move(rule);
    // color() looks at the fixed colour first, so it must be cleared for the rule to show.
    color_.reset();
    update();
}

Hsla ElidedLabel::color() const {
    if (color_) return *color_;
    const Theme& theme = Theme::global();
    return role_ ? role_(theme) : theme.colors().foreground;
}

void ElidedLabel::set_color(std::optional<Hsla> color) {
    if (color_ == color) return;
    // The rule is kept behind the fixed colour, unlike in Label: passing nullopt later brings the
    // rule's colour back.
    color_ = color;
    update();
}

void ElidedLabel::set_text_size_rem(double rem) {
    size_rem_ = rem;
    apply_font();
}

void ElidedLabel::set_weight(int weight) {
    weight_ = weight;
    apply_font();
}

void ElidedLabel::set_elide_mode(Qt::TextElideMode mode) {
    if (elide_mode_ == mode) return;
    elide_mode_ = mode;
    update();
}

void ElidedLabel::apply_font() {
    QFont f = font();
    if (size_rem_) f.setPixelSize(std::max(1, Theme::global().rem_px(*size_rem_)));
    // Applied even when no weight was set, so the default of 400 replaces a weight inherited from
    // the parent.
    f.setWeight(static_cast<QFont::Weight>(weight_));
    setFont(f);
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up: a width rounded down would cut the last letter of a text that fits.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), QFontMetrics(font()).height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Zero width lets a layout squeeze the label below its text, which is then cut; the height
    // stays one full line.
    return {0, QFontMetrics(font()).height()};
}

bool ElidedLabel::event(QEvent* event) {
    // A difference between drawn and full text means that something was cut. A tooltip set by the
    // owner goes to QWidget::event() instead.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shown_text() != text_) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text_, this);
        return true;
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color().to_qcolor());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown_text());
}

} // namespace nubex::kit
