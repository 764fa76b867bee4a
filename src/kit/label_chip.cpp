/*
 * Shows a short text as a pill with an optional avatar before it and an optional remove button
 * after it. The chip paints the background and border itself, looking up the colours on each
 * paint, while the caption is a child Label that has to be handed its colour. Changes of colour
 * therefore go through apply_colors(), which does that and asks for a repaint. Avatar and button
 * are made on first use and then kept.
 */
#include "kit/label_chip.h"

#include "kit/code_shaping.h"

#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace nubex::kit {

namespace {

ChipColors neutral_colors() {
    const auto& c = Theme::global().colors();
    return {c.secondary, c.secondary_foreground, c.border};
}

} // namespace

LabelChip::LabelChip(const QString& text, QWidget* parent)
    : QWidget(parent), caption_(new Label(text, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    const auto& t = Theme::global();
    row->setContentsMargins(t.rem_px(0.375), 1, t.rem_px(0.375), 1);
    row->setSpacing(t.rem_px(0.25));
    caption_->set_text_size_rem(0.75);
    show_as_typed(*caption_);
    caption_->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(caption_);
    setAccessibleName(text);
    apply_colors();
    connect(&Theme::global(), &Theme::changed, this, [this] {
        // This already asks for a repaint; the layout is told separately because the minimum
        // height follows the rem size.
        apply_colors();
        updateGeometry();
    });
}

QString LabelChip::text() const { return caption_->text(); }

void LabelChip::set_text(const QString& text) {
    if (caption_->text() == text) return;
    caption_->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

void LabelChip::set_colors(std::optional<ChipColors> colors) {
    colors_ = colors;
    apply_colors();
}

void LabelChip::set_avatar(const QString& name, const QString& url, ImageLoader* loader) {
    if (!avatar_) {
        avatar_ = new Avatar(this);
        avatar_->set_avatar_size(Theme::global().rem_px(1));
        // Index 0 puts the avatar before the caption, also when the remove button is already in
        // the row.
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, avatar_);
    }
    avatar_->set_name(name);
    // The same url does not start another load, even if a different loader is passed.
    if (avatar_->url() != url) avatar_->set_url(url, loader);
}

void LabelChip::set_removable(bool removable) {
    // The button is made once and later only hidden or shown, so its clicked connection is made a
    // single time. A hidden button takes no room in the row.
    if (removable && !remove_) {
        remove_ = new Button({}, this);
        remove_->set_icon_path(QStringLiteral("icons/close.svg"));
        remove_->set_variant(ButtonVariant::Ghost);
        remove_->set_button_size(ButtonSize::XSmall);
        remove_->set_tooltip(QStringLiteral("Remove"));
        layout()->addWidget(remove_);
        connect(remove_, &Button::clicked, this, &LabelChip::remove_clicked);
    }
    if (remove_) remove_->setVisible(removable);
    updateGeometry();
}

void LabelChip::set_remove_enabled(bool enabled) {
    // Has no effect until set_removable(true) has made the button, so that call must come first.
    if (remove_) remove_->setEnabled(enabled);
}

QSize LabelChip::sizeHint() const {
    QSize size = layout()->sizeHint();
    // Keeps chips from getting lower than 1.375 rem, which is 22 pixels at a rem of 16; a taller
    // avatar or button still raises the height.
    size.setHeight(std::max(size.height(), Theme::global().rem_px(1.375)));
    return size;
}

void LabelChip::apply_colors() {
    // Without colours of its own the chip takes the neutral ones, read from the current theme on
    // each call.
    caption_->set_color(colors_.value_or(neutral_colors()).text);
    update();
}

void LabelChip::paintEvent(QPaintEvent*) {
    const ChipColors col = colors_.value_or(neutral_colors());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half the pen width, so the 1-pixel border lies on whole pixels and is not
    // clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes both ends full half circles: a chip 22 high has a box of 21 and a
    // radius of 10.5.
    const double radius = r.height() / 2;
    p.setPen(QPen(col.border.to_qcolor(), 1));
    p.setBrush(col.background.to_qcolor());
    p.drawRoundedRect(r, radius, radius);
}

} // namespace nubex::kit
