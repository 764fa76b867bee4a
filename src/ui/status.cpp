/*
 * Shows status in two ways. StatusAlert is a frame put together from an icon and labels; its
 * colour is a rule evaluated against the theme, and apply_style() writes border and background
 * into a style sheet. StatusTag has no children and paints itself, asking colors() at each paint,
 * so its setters only store a value and request a repaint, with a new layout when the size hint
 * changes. Both get their pale tints from alpha_times().
 */
#include "ui/status.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/icons.h"
#include "kit/label.h"

namespace nubex::ui {

namespace {

kit::Hsla alpha_times(kit::Hsla color, float factor) {
    // A factor outside 0 to 1 is pulled to the nearer end: 1.4 counts as 1, -0.2 as 0.
    return color.with_alpha_multiplied(std::clamp(factor, 0.0f, 1.0f));
}

} // namespace

kit::Hsla status_alert_tint(kit::Hsla color) { return alpha_times(color, 0.12f); }

// Wraps the fixed colour in a rule that ignores the theme, so both constructors share one path.
StatusAlert::StatusAlert(const QString& id, kit::Hsla color, const QString& message,
                         QWidget* parent)
    : StatusAlert(id, [color](const kit::Theme&) { return color; }, message, parent) {}

StatusAlert::StatusAlert(const QString& id, kit::ThemeColorRule color, const QString& message,
                         QWidget* parent)
    : QFrame(parent), color_(std::move(color)) {
    // Needed before apply_style() runs, because its style sheet selects the frame by this name.
    setObjectName(id);
    const auto& theme = kit::Theme::global();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme.rem_px(1), theme.rem_px(0.75), theme.rem_px(1), theme.rem_px(0.75));
    row->setSpacing(theme.rem_px(0.75));
    row->setAlignment(Qt::AlignTop);

    auto* icon_box = new QWidget(this);
    auto* icon_layout = new QVBoxLayout(icon_box);
    icon_layout->setContentsMargins(0, 3, 0, 0);
    icon_ = new kit::Icon(QStringLiteral("icons/triangle-alert.svg"), icon_box);
    icon_->set_color_role(color_);
    icon_layout->addWidget(icon_);
    // Takes up the height below the icon, so it stays beside the first line when the message
    // wraps.
    icon_layout->addStretch(1);
    row->addWidget(icon_box);

    auto* column_box = new QWidget(this);
    auto* column = new QVBoxLayout(column_box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.rem_px(0.25));
    title_row_ = new QWidget(column_box);
    auto* title_layout = new QHBoxLayout(title_row_);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_ = new kit::Label({}, title_row_);
    title_->set_bold(true);
    title_layout->addWidget(title_);
    // A hidden row takes no space in the layout. It also serves as the record that no title was
    // set, which title_text() reads.
    title_row_->hide();
    column->addWidget(title_row_);
    message_ = new kit::Label(message, column_box);
    message_->setWordWrap(true);
    message_->setMinimumWidth(0);
    column->addWidget(message_);
    row->addWidget(column_box, 1);
    title_->set_color_role(color_);
    message_->set_color_role(color_);
    title_->set_text_size_rem(0.875);
    message_->set_text_size_rem(0.875);
    // Placed last, when the object name and colour rule that apply_style() reads are both set.
    kit::follow_theme(*this, [this] { apply_style(); });
}

StatusAlert& StatusAlert::icon(const QString& icon_path) {
    icon_->set_path(icon_path);
    return *this;
}

StatusAlert& StatusAlert::title(const QString& title) {
    title_->setText(title);
    // An empty title shows the row too, so title_text() then returns an empty string rather than
    // nothing.
    title_row_->setVisible(true);
    return *this;
}

QString StatusAlert::icon_path() const { return icon_->path(); }

std::optional<QString> StatusAlert::title_text() const {
    // isHidden rather than isVisible, which is also false while the alert or a parent isn't on
    // screen yet and would lose a title already set.
    if (title_row_->isHidden()) return std::nullopt;
    return title_->text();
}

QString StatusAlert::message() const { return message_->text(); }

kit::Hsla StatusAlert::color() const { return color_(kit::Theme::global()); }

void StatusAlert::apply_style() {
    const kit::Hsla color = this->color();
    // The name selector limits the border and background to the frame; without it, the child
    // labels would get them too.
    kit::set_style_sheet(
        *this, QStringLiteral("#%1 { border: 1px solid %2; background: %3; border-radius: %4px; }")
                   .arg(objectName(), color.css(), status_alert_tint(color).css())
                   .arg(kit::Theme::global().radius()));
}

StatusTagColors status_tag_colors(kit::Hsla color, bool outline) {
    if (outline) return {alpha_times(color, 0.12f), color, color};
    // Black text on a light colour, white on a dark one: a lightness of 0.70 gets black, 0.62
    // itself still gets white.
    const kit::Hsla text = color.l > 0.62f ? kit::hsla(0, 0, 0, 1) : kit::hsla(0, 0, 1, 1);
    // The filled form has a fully transparent border.
    return {color, text, alpha_times(color, 0.0f)};
}

StatusTag::StatusTag(kit::Hsla color, const QString& text, QWidget* parent)
    : QWidget(parent), color_(color), text_(text) {
    // Colours are looked up while painting, so a repaint is enough. Qt drops the connection when
    // the tag is destroyed.
    connect(&kit::Theme::global(), &kit::Theme::changed, this, [this] { update(); });
}

void StatusTag::set_size(StatusTagSize size) {
    if (size_ == size) return;
    size_ = size;
    updateGeometry();
    update();
}
void StatusTag::set_color(kit::Hsla color) {
    // With a rule set, even the same colour must go through, because the rule has to be cleared.
    if (color == color_ && !role_) return;
    color_ = color;
    role_ = nullptr;
    update();
}
void StatusTag::set_color_role(kit::ThemeColorRule rule) {
    role_ = std::move(rule);
    update();
}
void StatusTag::set_outline(bool outline) {
    if (outline_ == outline) return;
    outline_ = outline;
    update();
}
void StatusTag::set_text(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    updateGeometry();
    update();
}

QFont StatusTag::caption_font() const {
    // Starts from the widget's own font, so family and weight are kept and only the size is
    // replaced.
    QFont f = font();
    switch (size_) {
    case StatusTagSize::XSmall: f.setPixelSize(10); break;
    case StatusTagSize::Small: f.setPixelSize(11); break;
    case StatusTagSize::Medium: f.setPixelSize(12); break;
    case StatusTagSize::Large: f.setPixelSize(14); break;
    }
    return f;
}

QMargins StatusTag::padding() const {
    switch (size_) {
    case StatusTagSize::XSmall: return {4, 1, 4, 1};
    case StatusTagSize::Small: return {6, 2, 6, 2};
    case StatusTagSize::Medium: return {8, 3, 8, 3};
    case StatusTagSize::Large: return {10, 4, 10, 4};
    }
    return {};
}

QSize StatusTag::sizeHint() const {
    const QFontMetrics fm(caption_font());
    const QMargins p = padding();
    // The extra 2 leaves a pixel for the border on each side. At Medium, a text 30 wide and 15
    // high gives 30 + 8 + 8 + 2 = 48 by 15 + 3 + 3 + 2 = 23.
    return {fm.horizontalAdvance(text_) + p.left() + p.right() + 2,
            fm.height() + p.top() + p.bottom() + 2};
}

void StatusTag::paintEvent(QPaintEvent*) {
    const StatusTagColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on the outline; moving in by half a pixel makes it cover whole
    // pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most half the height, which rounds the ends fully: a tag 23 high has a box of 22 and a
    // radius of no more than 11.
    const qreal radius = std::min<qreal>(kit::Theme::global().rem(1), box.height() / 2);
    painter.setPen(QPen(c.border.to_qcolor(), 1));
    painter.setBrush(c.background.to_qcolor());
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(caption_font());
    painter.setPen(c.foreground.to_qcolor());
    painter.drawText(rect().marginsRemoved(padding()), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace nubex::ui
