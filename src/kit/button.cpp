/*
 * Draws a themed push button by hand and adds loading, selected, tag and tooltip states to Qt's
 * own click handling. The setters return early when nothing changes, then ask for a new layout if
 * the size may differ and for a repaint. The size hint and the painting add up the same paddings,
 * gaps and icon sizes, so a change to one must be made in the other. Painting takes the label from
 * a cached picture, and the text stored with that picture later decides whether a tooltip shows
 * the uncut label.
 */
#include "kit/button.h"

#include "kit/icons.h"
#include "kit/spinner.h"
#include "kit/keys.h"
#include "kit/theme.h"

#include "framework/action.h"

#include <QColor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>

namespace nubex::kit {

namespace {
// How opaque a disabled button is drawn.
constexpr qreal DISABLED_OPACITY = 0.65;
} // namespace

Button::Button(const QString& label, QWidget* parent) : QAbstractButton(parent), label_(label) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    connect(&Theme::global(), &Theme::changed, this, [this] {
        updateGeometry();
        update();
        // The keystroke in the tooltip is drawn in the theme's muted colour.
        apply_tooltip();
    });
}

// Defined here and not in the header, where the action type is only forward declared: the
// unique_ptr needs the complete type to delete it.
Button::~Button() = default;

void Button::set_label(const QString& label) {
    if (label_ == label) return;
    label_ = label;
    // The picture's key has to go together with its text. If the label went from A to B and back
    // to A between two paints, the old key would match again and the shown text would stay empty.
    picture_text_.clear();
    picture_key_.clear(); // drawn anew, so that the shown text is the new label's
    setAccessibleName(label);
    updateGeometry();
    update();
}

void Button::set_icon_path(const QString& path) {
    if (icon_path_ == path) return;
    icon_path_ = path;
    updateGeometry();
    update();
}

void Button::set_trailing_icon_path(const QString& path) {
    if (trailing_icon_path_ == path) return;
    trailing_icon_path_ = path;
    updateGeometry();
    update();
}

void Button::set_variant(ButtonVariant variant) {
    if (variant_ == variant) return;
    // The variant changes colours only, so a repaint is enough and the layout is left alone.
    variant_ = variant;
    update();
}

void Button::set_button_size(ButtonSize size) {
    if (size_ == size) return;
    size_ = size;
    updateGeometry();
    update();
}

void Button::set_loading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    // The spinner is made on the first loading and kept for later ones, hidden in between. As a
    // child of the button it is deleted with it.
    if (loading && !spinner_) {
        spinner_ = new Spinner(this);
        // The spinner lies over the button, so mouse events must pass through it for the hover and
        // the cursor to stay the button's own.
        spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (spinner_) {
        spinner_->set_spinner_size(icon_px());
        spinner_->setVisible(loading);
        place_spinner();
    }
    setCursor(loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    updateGeometry();
    update();
}

void Button::set_selected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void Button::set_label_elide_mode(Qt::TextElideMode mode) {
    if (label_elide_ == mode) return;
    // No new layout: the size hint measures the uncut label. The mode is part of the picture's
    // key, so the next paint cuts the label anew.
    label_elide_ = mode;
    update();
}

void Button::set_trailing_tag(const QString& text) {
    if (trailing_tag_ == text) return;
    trailing_tag_ = text;
    updateGeometry();
    update();
}

namespace {
QFont tag_font(const QFont& base) {
    QFont f = base;
    f.setPixelSize(std::max(1, Theme::global().rem_px(0.625)));
    f.setWeight(QFont::Medium);
    return f;
}
} // namespace

int Button::trailing_tag_width() const {
    if (trailing_tag_.isEmpty()) return 0;
    // The text, a padding of 0.375 rem on both sides and two more pixels. With a 16-pixel rem, a
    // text 10 pixels wide gives 10 + 12 + 2 = 24.
    return QFontMetrics(tag_font(font())).horizontalAdvance(trailing_tag_) +
           2 * Theme::global().rem_px(0.375) + 2;
}

void Button::set_tooltip_action(const QString& text, const fw::Action& action) {
    // This must come before the action is stored, since set_tooltip drops the stored action.
    set_tooltip(text, keystroke_text_for(action, this));
    tooltip_action_ = action.clone();
}

QString Button::tooltip_keystroke() const {
    // Looked up at every call, as the stored text is only as new as the last time the tooltip was
    // set or about to show.
    if (tooltip_action_) return keystroke_text_for(*tooltip_action_, this);
    return tooltip_keystroke_;
}

bool Button::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && !picture_text_.isEmpty() &&
        picture_text_ != label_) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), label_, this);
        return true;
    }
    // The keymap and the key contexts may have changed since the tooltip was set.
    if (event->type() == QEvent::ToolTip && tooltip_action_) {
        const QString keystroke = keystroke_text_for(*tooltip_action_, this);
        if (keystroke != tooltip_keystroke_) {
            // The action is moved out first because set_tooltip resets it, and is put back after;
            // otherwise the next tooltip would no longer follow the keymap.
            auto action = std::move(tooltip_action_);
            set_tooltip(tooltip_text_, keystroke);
            tooltip_action_ = std::move(action);
        }
    }
    return QAbstractButton::event(event);
}

void Button::set_tooltip(const QString& text, const QString& keystroke) {
    // A plain tooltip replaces one tied to an action, so later lookups must not overwrite the
    // keystroke given here.
    tooltip_action_.reset();
    tooltip_text_ = text;
    tooltip_keystroke_ = keystroke;
    if (text.isEmpty() && keystroke.isEmpty()) {
        setToolTip({});
        return;
    }
    apply_tooltip();
}

void Button::apply_tooltip() {
    // A tooltip set through Qt's own call is left as it is.
    if (tooltip_text_.isEmpty() && tooltip_keystroke_.isEmpty()) return;
    // Rich text with every part escaped: the description shows as it is, whatever it holds.
    QString html =
        QStringLiteral("<span>") + tooltip_text_.toHtmlEscaped() + QStringLiteral("</span>");
    if (!tooltip_keystroke_.isEmpty()) {
        html += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1\">%2</span>")
                    .arg(Theme::global().colors().muted_foreground.to_qcolor().name(),
                         tooltip_keystroke_.toHtmlEscaped());
    }
    setToolTip(html);
}

int Button::height_px() const { return control_height_px(size_); }

int Button::icon_px() const { return control_icon_px(size_); }

int Button::padding_x() const {
    const auto& t = Theme::global();
    // Without a label the padding centres the icon in a square button: a height of 32 and an icon
    // of 16 leave 8 on each side.
    if (label_.isEmpty()) return (height_px() - icon_px()) / 2;
    return size_ == ButtonSize::XSmall || size_ == ButtonSize::Small ? t.rem_px(0.5)
                                                                     : t.rem_px(0.75);
}

QSize Button::sizeHint() const {
    const int h = height_px();
    const bool has_icon = !icon_path_.isEmpty() || loading_;
    // A button without a label is square, and its tag and trailing icon add no width.
    if (label_.isEmpty()) return {h, h};
    // Two pixels of slack: advances are rounded, and a label must never be elided at its own
    // size.
    int w = 2 * padding_x() + label_advance() + 2;
    // A loading button counts as having an icon, so one without an icon grows when loading starts.
    // With a 16-pixel rem, a medium button with a 40-pixel label goes from 24 + 40 + 2 = 66 to 66
    // + 16 + 6 = 88.
    if (has_icon) w += icon_px() + Theme::global().rem_px(0.375);
    if (!trailing_tag_.isEmpty()) w += Theme::global().rem_px(0.5) + trailing_tag_width();
    if (!trailing_icon_path_.isEmpty()) w += Theme::global().rem_px(0.25) + icon_px();
    return {w, h};
}

QSize Button::minimumSizeHint() const { return sizeHint(); }

int Button::label_advance() const {
    // The separator keeps the font's key and the label apart. The font is in the key because the
    // same label has another width in another font.
    const QString key = font().key() + QLatin1Char('\x1f') + label_;
    if (key != advance_key_) {
        advance_key_ = key;
        advance_ = QFontMetrics(font()).horizontalAdvance(label_);
    }
    return advance_;
}

// Returns the label drawn in one colour and cut to the given width, redrawing only when something
// in the key differs. The reference is to the one cached pixmap, so the next call may change what
// it shows. A redraw also sets the shown text and the advance that paint_face uses to place what
// follows.
const QPixmap& Button::label_picture(int width, const QColor& color) const {
    const qreal dpr = devicePixelRatioF();
    // The label is appended after the arg calls, so a "%1" typed in a label is not taken for a
    // placeholder.
    const QString key = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f")
                            .arg(font().key(), color.name(QColor::HexArgb))
                            .arg(std::max(width, 0))
                            .arg(dpr)
                            .arg(static_cast<int>(label_elide_)) +
                        label_;
    if (key == picture_key_) return picture_;
    picture_key_ = key;
    const QFontMetrics fm(font());
    const QString text = fm.elidedText(label_, label_elide_, std::max(width, 0));
    picture_text_ = text;
    picture_advance_ = fm.horizontalAdvance(text);
    // At least one pixel each way, as a painter cannot open on an empty pixmap when the label is
    // cut to nothing.
    const QSize size(std::max(1, picture_advance_ + 2), std::max(1, fm.height()));
    // The pixmap is allocated in device pixels, and its ratio is set before painting so that the
    // drawing below uses logical coordinates. At a ratio of 2, a size of 42 by 16 becomes 84 by 32
    // pixels.
    picture_ = QPixmap(size * dpr);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               text);
    return picture_;
}

bool Button::hitButton(const QPoint& pos) const {
    // With no point counting as a hit, a mouse press while loading does not press the button down.
    return !loading_ && QAbstractButton::hitButton(pos);
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (loading_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                     event->key() == Qt::Key_Enter)) {
        // Accepting the key ends it here; an ignored one would go on to the parent widget, which
        // might act on Return.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::focusInEvent(QFocusEvent* event) {
    // Focus that comes by other means than the mouse, from code included, counts as the keyboard's
    // and gets the stronger ring.
    focus_from_pointer_ = event->reason() == Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void Button::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Button::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    place_spinner();
}

void Button::place_spinner() {
    if (!spinner_) return;
    const int icon = icon_px();
    // The same place paint_face keeps for the icon, so the spinner stands exactly where the icon
    // was.
    const int x = label_.isEmpty() ? (width() - icon) / 2 : padding_x();
    spinner_->setGeometry(x, (height() - icon) / 2, icon, icon);
}

void Button::paintEvent(QPaintEvent*) {
    if (isEnabled()) {
        QPainter p(this);
        paint_face(p);
        return;
    }
    // A disabled button is drawn whole and then faded as one layer, so its label keeps its
    // contrast with its own background (fading each on its own leaves a dark label on a grey
    // primary button in the dark theme).
    const qreal dpr = devicePixelRatioF();
    QPixmap layer(size() * dpr);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn onto the widget.
        QPainter lp(&layer);
        paint_face(lp);
    }
    QPainter p(this);
    p.setOpacity(DISABLED_OPACITY);
    p.drawPixmap(0, 0, layer);
}

void Button::paint_face(QPainter& p) {
    const auto& c = Theme::global().colors();
    const bool active = hovered_ || isDown();
    Hsla bg{0, 0, 0, 0};
    Hsla fg = c.foreground;
    Hsla border{0, 0, 0, 0};
    switch (variant_) {
    case ButtonVariant::Primary:
        bg = active ? c.primary_hover : c.primary;
        fg = c.primary_foreground;
        break;
    case ButtonVariant::Secondary:
        bg = active ? c.secondary_hover : c.secondary;
        fg = c.secondary_foreground;
        break;
    case ButtonVariant::Ghost:
        if (active) bg = c.accent;
        break;
    case ButtonVariant::Danger:
        bg = active ? c.danger.with_alpha_multiplied(0.9f) : c.danger;
        fg = c.danger_foreground;
        break;
    case ButtonVariant::Outline:
        border = c.border;
        if (active) bg = c.accent;
        break;
    }
    // Selection comes after the variant and hides its fill, hovered or not; the outline variant's
    // border stays.
    if (selected_) {
        bg = c.accent;
        fg = c.accent_foreground;
    }
    const QColor fg_color = fg.to_qcolor();

    p.setRenderHint(QPainter::Antialiasing);
    const double radius = Theme::global().radius();
    // Moved in by half a pixel so that a one-pixel line fills whole pixels: a width of 32 gives
    // edges at 0.5 and 31.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(bg.to_qcolor());
    p.setPen(border.a > 0 ? QPen(border.to_qcolor(), 1) : QPen(Qt::NoPen));
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        // The ring's colour hardly shows on a filled button (a light ring on the dark theme's
        // white primary, a grey one on red) nor on the light page. The keyboard's focus is seen
        // at a glance: the edge in the page's text colour, which stands out from the page, and a
        // line in the label's colour inside it, which stands out from the face, in every variant
        // and theme.
        if (!focus_from_pointer_) {
            p.setPen(QPen(c.foreground.to_qcolor(), 1));
            p.drawRoundedRect(r, radius, radius);
            p.setPen(QPen(fg_color, 2));
            p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), radius - 2.5, radius - 2.5);
        } else {
            p.setPen(QPen(c.ring.to_qcolor(), 1));
            p.drawRoundedRect(r, radius, radius);
            // Only a filled face gets the inner line; ghost and outline faces are fully
            // transparent until active.
            if (bg.a >= 0.5f && !selected_) {
                p.setPen(QPen(fg_color, 1.5));
                p.drawRoundedRect(r.adjusted(2.25, 2.25, -2.25, -2.25), radius - 2, radius - 2);
            }
        }
    }

    const int icon = icon_px();
    int x = label_.isEmpty() ? (width() - icon) / 2 : padding_x();
    if (!icon_path_.isEmpty() || loading_) {
        if (!loading_) {
            const QPixmap pm = render_icon(icon_path_, fg_color, icon, devicePixelRatioF());
            if (!pm.isNull()) p.drawPixmap(x, (height() - icon) / 2, pm);
        }
        // The room is taken while loading too, though nothing is drawn here: the spinner child
        // fills it.
        x += icon + Theme::global().rem_px(0.375);
    }
    const int tag_w = trailing_tag_width();
    const int tag_gap = tag_w ? Theme::global().rem_px(0.5) : 0;
    const int trailing_icon_gap = Theme::global().rem_px(0.25);
    const int trailing_icon_w = trailing_icon_path_.isEmpty() ? 0 : trailing_icon_gap + icon;
    if (!label_.isEmpty()) {
        // What the paddings, icon and tag leave for the label, never below zero. With a width of
        // 100, x at 12, a padding of 12, a tag of 20 and its gap of 8, the label gets 48.
        const int text_width = std::max(0, width() - x - padding_x() - tag_w - tag_gap - trailing_icon_w);
        const QPixmap& picture = label_picture(text_width, fg_color);
        const int text_height = QFontMetrics(font()).height();
        p.drawPixmap(x, (height() - text_height) / 2, picture);
        // The advance is set by label_picture, so it is read only after that call.
        x += picture_advance_;
    }
    if (tag_w) {
        // The count shows whole: a label too long for the room gives way to it.
        x = std::min(x, width() - padding_x() - trailing_icon_w - tag_w - tag_gap);
        const int tag_h = Theme::global().rem_px(1);
        const QRectF tag(x + tag_gap + 0.5, (height() - tag_h) / 2.0 + 0.5, tag_w - 1, tag_h - 1);
        p.setPen(QPen(c.border.to_qcolor(), 1));
        p.setBrush(c.secondary.to_qcolor());
        p.drawRoundedRect(tag, radius, radius);
        p.setPen(c.secondary_foreground.to_qcolor());
        p.setFont(tag_font(font()));
        p.drawText(tag, Qt::AlignCenter | Qt::TextSingleLine, trailing_tag_);
        x += tag_gap + tag_w;
    }
    if (trailing_icon_w) {
        const QPixmap pm = render_icon(trailing_icon_path_, fg_color, icon, devicePixelRatioF());
        if (!pm.isNull()) p.drawPixmap(x + trailing_icon_gap, (height() - icon) / 2, pm);
    }
}

} // namespace nubex::kit
